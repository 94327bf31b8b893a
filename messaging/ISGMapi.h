// TISGMapi, the program's one Simple MAPI component: a thin layer over the provider library that keeps
// one session, sends a message built from its properties, walks the inbox identifiers and reads one
// message at a time into its properties. It speaks English in its own boxes; callers speak French.
// EnsureMapiLogon puts the main window's instance, ISGMapi1(), on a mail profile before a send or fetch.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>

#include "mapi_flags.h"
#include "mapi_library.h"
#include "mapi_pairs.h"
#include "simple_mapi.h"

namespace missiva {

class TISGMapi : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString UserName READ UserName WRITE setUserName)
    Q_PROPERTY(QString Subject READ Subject WRITE setSubject)
    Q_PROPERTY(int RecipTypeCount READ RecipTypeCount WRITE setRecipTypeCount)
    Q_PROPERTY(QString AddressCaption READ AddressCaption WRITE setAddressCaption)
    Q_PROPERTY(QString EditLabel READ EditLabel WRITE setEditLabel)
    Q_PROPERTY(bool UseWindowHandle READ UseWindowHandle WRITE setUseWindowHandle)

public:
    // Loads the provider from the program's directory, else through the system's library search.
    explicit TISGMapi(QObject* owner = nullptr);
    // Loads it as `search` says (tests point it at their own provider).
    TISGMapi(const MapiLibrarySearch& search, QObject* owner = nullptr);
    // Closes an open session, gives back a message still held, unloads the library.
    ~TISGMapi() override;

    // --- Published properties ---
    // The five lists belong to the component: a setter copies the given lines into them.
    QStringList& RecipientsTo() { return recipientsTo_; }
    const QStringList& RecipientsTo() const { return recipientsTo_; }
    void setRecipientsTo(const QStringList& lines) { recipientsTo_ = lines; }
    QStringList& RecipientsCC() { return recipientsCC_; }
    const QStringList& RecipientsCC() const { return recipientsCC_; }
    void setRecipientsCC(const QStringList& lines) { recipientsCC_ = lines; }
    QStringList& RecipientsBCC() { return recipientsBCC_; }
    const QStringList& RecipientsBCC() const { return recipientsBCC_; }
    void setRecipientsBCC(const QStringList& lines) { recipientsBCC_ = lines; }
    // Lines of path, "|", file name. Setting the list drops the positions below.
    QStringList& Attachments() { return attachments_; }
    const QStringList& Attachments() const { return attachments_; }
    void setAttachments(const QStringList& lines);
    // The place of attachment line `line` in the body text; a line without one is sent unplaced.
    // Positions follow line numbers: they are dropped when the list is set or read anew.
    void setAttachmentPosition(qsizetype line, qint32 position) { positions_[line] = position; }
    std::optional<qint32> attachmentPosition(qsizetype line) const;
    QStringList& NoteText() { return noteText_; }
    const QStringList& NoteText() const { return noteText_; }
    void setNoteText(const QStringList& lines) { noteText_ = lines; }

    const QString& UserName() const { return userName_; }
    void setUserName(const QString& name) { userName_ = name; }
    const QString& UserPassword() const { return userPassword_; }
    void setUserPassword(const QString& password) { userPassword_ = password; }
    TFlagList Options() const { return options_; }
    void setOptions(TFlagList options) { options_ = options; }
    const QString& Subject() const { return subject_; }
    void setSubject(const QString& subject) { subject_ = subject; }
    // Address-book dialog settings: carried, never read by an operation.
    qint32 RecipTypeCount() const { return recipTypeCount_; }
    void setRecipTypeCount(qint32 count) { recipTypeCount_ = count; }
    const QString& AddressCaption() const { return addressCaption_; }
    void setAddressCaption(const QString& caption) { addressCaption_ = caption; }
    const QString& EditLabel() const { return editLabel_; }
    void setEditLabel(const QString& label) { editLabel_ = label; }
    bool UseWindowHandle() const { return useWindowHandle_; }
    void setUseWindowHandle(bool on) { useWindowHandle_ = on; }

    // --- Public state ---
    bool LibraryLoaded() const { return library_->loaded(); }
    // Pointer-sized, as the provider's session handles are; 0 is no session.
    LHANDLE SessionHandle() const { return session_; }
    // The last Simple MAPI result of an operation; -1 after a ReadMail without MessageID.
    qint32 ResultCode() const { return resultCode_; }
    // Message class of the message sent and of the inbox walk; empty for ordinary messages.
    const QString& MessageType() const { return messageType_; }
    void setMessageType(const QString& type) { messageType_ = type; }
    const QString& MessageID() const { return messageId_; }
    void setMessageID(const QString& id) { messageId_ = id; }
    // Sender of the message read: name, "|", address.
    const QString& Originator() const { return originator_; }
    const QDateTime& DateReceived() const { return dateReceived_; }
    // Filled by ReadMail; before SendMail, mmfReceiptRequested asks for a receipt.
    TMessageFlagList MessageFlags() const { return messageFlags_; }
    void setMessageFlags(TMessageFlagList flags) { messageFlags_ = flags; }
    ULONG_PTR WindowHandle() const { return windowHandle_; }
    void setWindowHandle(ULONG_PTR handle) { windowHandle_ = handle; }
    // The message of the last successful ReadMail, until FreeMessage; null when none is held.
    lpMapiMessage MessageBuffer() const { return messageBuffer_; }

    // --- Operations; each does nothing while the library is not loaded ---
    void Logon();
    void Logoff();
    bool LoggedOn() const { return session_ != 0; }
    void SendMail();
    bool FindNext();
    void ReadMail();
    void FreeMessage();
    static QString ErrorText(qint32 code);

private:
    ULONG_PTR parentWindow() const { return useWindowHandle_ ? windowHandle_ : 0; }
    void takeMessage(const MapiMessage& message);
    void warn(const char* text) const;

    std::unique_ptr<MapiLibrary> library_;
    QStringList recipientsTo_, recipientsCC_, recipientsBCC_, attachments_, noteText_;
    std::map<qsizetype, qint32> positions_;
    QString userName_, userPassword_, subject_, addressCaption_ = QStringLiteral("Address Book"), editLabel_;
    TFlagList options_{mfShowUI};
    qint32 recipTypeCount_ = 2;
    bool useWindowHandle_ = false;

    LHANDLE session_ = 0;
    qint32 resultCode_ = 0;
    QString messageType_, messageId_, originator_;
    QDateTime dateReceived_;
    TMessageFlagList messageFlags_;
    ULONG_PTR windowHandle_ = 0;
    lpMapiMessage messageBuffer_ = nullptr;
};

// The main window's instance, through which every window sends and fetches; null until one is set.
TISGMapi* ISGMapi1();
// Makes `component` the main window's instance (null forgets it) and returns the previous one. An
// instance set here is forgotten when it is destroyed.
TISGMapi* setISGMapi1(TISGMapi* component);
// Creates the instance owned by the main window and makes it ISGMapi1().
TISGMapi* createISGMapi1(QObject* mainWindow);

// Puts `mapi` on `profile` when forced, when the profile differs from the last one logged on, or when
// no session is open; an error box says so when no session could be opened. Returns LoggedOn().
bool EnsureMapiLogon(TISGMapi& mapi, bool force, const QString& profile);
// The same on ISGMapi1(); without an instance, as with a missing mail system.
bool EnsureMapiLogon(bool force, const QString& profile);

}  // namespace missiva
