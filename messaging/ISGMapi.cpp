// The Simple MAPI component: sessions, sending, the inbox walk and reading, over the provider's C calls.
//
// What crosses to the provider (simple_mapi.h): a message descriptor whose strings are UTF-8, with one
// array of recipient descriptors (class 1 To, 2 CC, 3 BCC, in that order) and one array of file
// descriptors (position (ULONG)-1 when a file is not placed in the body). Names, addresses, paths, file
// names, subject and message type are cut to 255 characters; the note text is every line followed by
// CR LF. The strings and arrays of a call live in locals for the call's duration only. A message read
// comes back as one provider buffer, reception date "YYYY/MM/DD HH:MM", which only MAPIFreeBuffer frees.
#include "ISGMapi.h"

#include <array>
#include <cstring>
#include <exception>
#include <vector>

#include "mapi_text.h"
#include "shared_state.h"
#include "ui_services.h"

namespace missiva {

namespace {

struct FlagValue {
    TMapiFlags flag;
    FLAGS value;
};

constexpr FlagValue kLogonFlags[] = {{mfShowUI, MAPI_LOGON_UI},
                                     {mfNewSession, MAPI_NEW_SESSION},
                                     {mfForceDownload, MAPI_FORCE_DOWNLOAD},
                                     {mfPasswordUI, MAPI_PASSWORD_UI},
                                     {mfExplicitProfile, MAPI_EXPLICIT_PROFILE},
                                     {mfUseDefault, MAPI_USE_DEFAULT}};
constexpr FlagValue kSendFlags[] = {
    {mfShowUI, MAPI_LOGON_UI}, {mfNewSession, MAPI_NEW_SESSION}, {mfDialog, MAPI_DIALOG}};
constexpr FlagValue kFindFlags[] = {{mfUnreadOnly, MAPI_UNREAD_ONLY}, {mfGuaranteeFifo, MAPI_GUARANTEE_FIFO}};
constexpr FlagValue kReadFlags[] = {{mfEnvelopeOnly, MAPI_ENVELOPE_ONLY},
                                    {mfSuppressAttach, MAPI_SUPPRESS_ATTACH},
                                    {mfBodyAsFile, MAPI_BODY_AS_FILE},
                                    {mfPeek, MAPI_PEEK}};

template <size_t N>
FLAGS callFlags(TFlagList options, const FlagValue (&table)[N]) {
    FLAGS flags = 0;
    for (const FlagValue& entry : table)
        if (options.contains(entry.flag)) flags |= entry.value;
    return flags;
}

// A provider identifier buffer: 71 characters, as the inbox walk has always passed, and a terminator
// of our own so that a provider that fills it whole is still read within bounds.
constexpr size_t kMessageIdCharacters = 71;

TISGMapi* g_ISGMapi1 = nullptr;

const char* const kErrorTexts[] = {"Success",
                                   "User Abort",
                                   "Failure",
                                   "Login Failure",
                                   "Disk Full",
                                   "Insufficient Memory",
                                   "Block too Small",
                                   nullptr,
                                   "Too many Sessions",
                                   "Too many Files",
                                   "Too many Recipients",
                                   "Attachment not Found",
                                   "Attachment Open Failure",
                                   "Attachment Write Failure",
                                   "Unknown Recipient",
                                   "Bad Recipient Type",
                                   "No Message",
                                   "Invalid Message",
                                   "Text to Large",
                                   "Invalid Session",
                                   "Type not Supported",
                                   "Ambiguous Recipient",
                                   "Message in Use",
                                   "Network Failure",
                                   "Invalid Edit Fields",
                                   "Invalid Recipients",
                                   "Not Supported"};

// A provider's "name|address" line; a missing part gives nothing on its side.
QString pairLine(const char* head, const char* tail) {
    return mapi_text::fromProvider(head) + QLatin1Char('|') + mapi_text::fromProvider(tail);
}

}  // namespace

TISGMapi::TISGMapi(QObject* owner) : TISGMapi(MapiLibrarySearch::programDefault(), owner) {}

TISGMapi::TISGMapi(const MapiLibrarySearch& search, QObject* owner)
    : QObject(owner), library_(std::make_unique<MapiLibrary>(search)) {}

TISGMapi::~TISGMapi() {
    if (g_ISGMapi1 == this) g_ISGMapi1 = nullptr;
    // A message still held is given back while the library that owns its memory is loaded.
    FreeMessage();
    // A failed logoff may want to show its box; a destructor must not let that escape.
    try {
        if (session_ != 0) Logoff();
    } catch (const std::exception&) {
    }
}

void TISGMapi::setAttachments(const QStringList& lines) {
    attachments_ = lines;
    positions_.clear();
}

std::optional<qint32> TISGMapi::attachmentPosition(qsizetype line) const {
    auto found = positions_.find(line);
    if (found == positions_.end()) return std::nullopt;
    return found->second;
}

void TISGMapi::warn(const char* text) const {
    if (options_.contains(mfShowUI)) ui().messages().warning(QString::fromLatin1(text), MessageButton::Ok);
}

void TISGMapi::Logon() {
    if (!LibraryLoaded()) return;
    if (session_ != 0) Logoff();
    std::string profile = mapi_text::utf8(userName_);
    std::string password = mapi_text::utf8(userPassword_);
    LHANDLE session = 0;
    resultCode_ = static_cast<qint32>(library_->entryPoints().MAPILogon(
        parentWindow(), profile.data(), password.data(), callFlags(options_, kLogonFlags), 0, &session));
    // Whatever a failing provider left in the handle, no session is open.
    session_ = resultCode_ == SUCCESS_SUCCESS ? session : 0;
    if (resultCode_ != SUCCESS_SUCCESS) warn("Unable to Logon.");
}

void TISGMapi::Logoff() {
    if (!LibraryLoaded() || session_ == 0) return;
    resultCode_ = static_cast<qint32>(library_->entryPoints().MAPILogoff(session_, parentWindow(), 0, 0));
    if (resultCode_ == SUCCESS_SUCCESS)
        session_ = 0;
    else
        warn("Unable to Logoff.");
}

void TISGMapi::SendMail() {
    if (!LibraryLoaded()) return;

    // Every string first, then the descriptors pointing into them: the vectors no longer grow.
    struct Party {
        std::string name, address;
    };
    std::vector<Party> parties;
    std::vector<ULONG> classes;
    const std::pair<const QStringList*, ULONG> lists[] = {
        {&recipientsTo_, MAPI_TO}, {&recipientsCC_, MAPI_CC}, {&recipientsBCC_, MAPI_BCC}};
    for (const auto& [list, recipClass] : lists) {
        for (const QString& line : *list) {
            QString rest = line;
            const QString name = TakeToken(rest, QStringLiteral("|"));
            const QString address = TakeToken(rest, QStringLiteral("|"));
            parties.push_back({mapi_text::cut(name), mapi_text::cut(address)});
            classes.push_back(recipClass);
        }
    }
    std::vector<MapiRecipDesc> recips(parties.size());
    for (size_t i = 0; i < parties.size(); ++i) {
        recips[i] =
            MapiRecipDesc{0, classes[i], parties[i].name.data(), parties[i].address.data(), 0, nullptr};
    }

    struct File {
        std::string path, name;
    };
    std::vector<File> fileTexts;
    for (const QString& line : attachments_) {
        const QString path = PairHead(line);
        QString name = PairTail(line);
        if (name.isEmpty()) name = mapi_text::fileNamePart(path);
        fileTexts.push_back({mapi_text::cut(path), mapi_text::cut(name)});
    }
    std::vector<MapiFileDesc> files(fileTexts.size());
    for (size_t i = 0; i < fileTexts.size(); ++i) {
        const std::optional<qint32> position = attachmentPosition(static_cast<qsizetype>(i));
        files[i] = MapiFileDesc{0,
                                0,
                                position ? static_cast<ULONG>(*position) : static_cast<ULONG>(-1),
                                fileTexts[i].path.data(),
                                fileTexts[i].name.data(),
                                nullptr};
    }

    std::string subject = mapi_text::cut(subject_);
    std::string note = mapi_text::utf8(mapi_text::noteText(noteText_));
    std::string type = mapi_text::cut(messageType_);
    MapiMessage message{};
    message.lpszSubject = subject.data();
    message.lpszNoteText = note.data();
    message.lpszMessageType = type.empty() ? nullptr : type.data();
    message.flFlags = messageFlags_.contains(mmfReceiptRequested) ? MAPI_RECEIPT_REQUESTED : 0;
    message.nRecipCount = static_cast<ULONG>(recips.size());
    message.lpRecips = recips.empty() ? nullptr : recips.data();
    message.nFileCount = static_cast<ULONG>(files.size());
    message.lpFiles = files.empty() ? nullptr : files.data();

    resultCode_ = static_cast<qint32>(library_->entryPoints().MAPISendMail(
        session_, parentWindow(), &message, callFlags(options_, kSendFlags), 0));
}

bool TISGMapi::FindNext() {
    if (!LibraryLoaded()) return false;
    std::string type = mapi_text::cut(messageType_);
    std::string seed = mapi_text::cut(messageId_);
    std::array<char, kMessageIdCharacters + 1> found{};
    resultCode_ = static_cast<qint32>(
        library_->entryPoints().MAPIFindNext(session_, parentWindow(), type.data(), seed.data(),
                                             callFlags(options_, kFindFlags), 0, found.data()));
    if (resultCode_ != SUCCESS_SUCCESS) return false;
    found.back() = '\0';
    messageId_ = QString::fromUtf8(found.data());
    return true;
}

void TISGMapi::ReadMail() {
    if (!LibraryLoaded()) return;
    std::string id = mapi_text::cut(messageId_);
    if (id.empty()) {
        resultCode_ = -1;
        return;
    }
    // Read into a local: a failing provider may write anything there, and the buffer still held from an
    // earlier read must stay what FreeMessage gives back.
    lpMapiMessage read = nullptr;
    resultCode_ = static_cast<qint32>(library_->entryPoints().MAPIReadMail(
        session_, parentWindow(), id.data(), callFlags(options_, kReadFlags), 0, &read));
    if (resultCode_ != SUCCESS_SUCCESS) return;
    if (!read) {
        // Success without a message: nothing to read, nothing to free.
        resultCode_ = MAPI_E_FAILURE;
        return;
    }
    // A message not given back before the next read would otherwise be lost to the provider for good.
    FreeMessage();
    messageBuffer_ = read;
    takeMessage(*read);
}

void TISGMapi::takeMessage(const MapiMessage& message) {
    messageFlags_ = {};
    if (message.flFlags & MAPI_UNREAD) messageFlags_.insert(mmfUnread);
    if (message.flFlags & MAPI_RECEIPT_REQUESTED) messageFlags_.insert(mmfReceiptRequested);
    if (message.flFlags & MAPI_SENT) messageFlags_.insert(mmfSent);

    const MapiRecipDesc* from = message.lpOriginator;
    originator_ = from ? pairLine(from->lpszName, from->lpszAddress) : QStringLiteral("|");

    const std::optional<QDateTime> received = mapi_text::receptionDate(message.lpszDateReceived);
    dateReceived_ = received ? *received : ui().clock().now();

    subject_ = mapi_text::fromProvider(message.lpszSubject);
    noteText_.clear();
    if (message.lpszNoteText) noteText_ = mapi_text::bodyLines(QString::fromUtf8(message.lpszNoteText));

    attachments_.clear();
    positions_.clear();
    if (!options_.contains(mfSuppressAttach) && message.lpFiles) {
        for (ULONG i = 0; i < message.nFileCount; ++i)
            attachments_ << pairLine(message.lpFiles[i].lpszPathName, message.lpFiles[i].lpszFileName);
    }

    recipientsTo_.clear();
    recipientsCC_.clear();
    recipientsBCC_.clear();
    if (message.lpRecips) {
        for (ULONG i = 0; i < message.nRecipCount; ++i) {
            const MapiRecipDesc& recip = message.lpRecips[i];
            QStringList* list = recip.ulRecipClass == MAPI_TO    ? &recipientsTo_
                                : recip.ulRecipClass == MAPI_CC  ? &recipientsCC_
                                : recip.ulRecipClass == MAPI_BCC ? &recipientsBCC_
                                                                 : nullptr;
            if (list) *list << pairLine(recip.lpszName, recip.lpszAddress);
        }
    }
}

void TISGMapi::FreeMessage() {
    if (!LibraryLoaded() || !messageBuffer_) return;
    library_->entryPoints().MAPIFreeBuffer(messageBuffer_);
    messageBuffer_ = nullptr;
}

QString TISGMapi::ErrorText(qint32 code) {
    const char* text =
        code >= 0 && code < static_cast<qint32>(std::size(kErrorTexts)) ? kErrorTexts[code] : nullptr;
    return QString::fromLatin1(text ? text : "Unknown Error");
}

TISGMapi* ISGMapi1() {
    return g_ISGMapi1;
}

TISGMapi* setISGMapi1(TISGMapi* component) {
    TISGMapi* previous = g_ISGMapi1;
    g_ISGMapi1 = component;
    return previous;
}

TISGMapi* createISGMapi1(QObject* mainWindow) {
    auto* component = new TISGMapi(mainWindow);  // owned by the main window's object tree
    setISGMapi1(component);
    return component;
}

bool EnsureMapiLogon(TISGMapi& mapi, bool force, const QString& profile) {
    SharedState& state = shared_state();
    if (force || profile != state.LastMapiProfile || !mapi.LoggedOn()) {
        mapi.setUserName(profile);
        state.LastMapiProfile = profile;
        mapi.setOptions({mfShowUI, mfNewSession});
        mapi.Logon();
    }
    if (!mapi.LoggedOn())
        ui().messages().error(
            QStringLiteral("Impossible de se connecter à la messagerie MAPI, chargez EXCHANGE"),
            MessageButton::Ok);
    return mapi.LoggedOn();
}

bool EnsureMapiLogon(bool force, const QString& profile) {
    if (TISGMapi* mapi = ISGMapi1()) return EnsureMapiLogon(*mapi, force, profile);
    ui().messages().error(QStringLiteral("Impossible de se connecter à la messagerie MAPI, chargez EXCHANGE"),
                          MessageButton::Ok);
    return false;
}

}  // namespace missiva
