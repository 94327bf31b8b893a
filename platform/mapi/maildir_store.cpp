// The Maildir store of one profile (layout described in maildir_store.h). The inbox is indexed in memory
// so that walking it costs no directory listing; the index is rebuilt when either inbox folder's time
// changes behind our back, and kept up to date by this process's own deliveries and flag changes.
#include "maildir_store.h"

#include "mapi_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace missiva::mapi {
namespace {

constexpr std::string_view folders[] = {"inbox", "outbox", "sent"};

ULONG codeOfErrno(int error) {
    return (error == ENOSPC || error == EDQUOT)  ? MAPI_E_DISK_FULL
           : (error == EACCES || error == EPERM) ? MAPI_E_ACCESS_DENIED
                                                 : MAPI_E_FAILURE;
}

[[noreturn]] void failErrno(const std::string& what, const fs::path& path, int error) {
    throw MapiError(codeOfErrno(error), what + " " + path.string() + ": " + std::strerror(error));
}

void makePrivateDir(const fs::path& dir) {
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) failErrno("cannot create", dir, errno);
    struct stat info {};
    if (::stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw MapiError(MAPI_E_FAILURE, "not a folder: " + dir.string());
    if ((info.st_mode & 0777) != 0700) ::chmod(dir.c_str(), 0700);
}

void syncDir(const fs::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Writes bytes to a new file (0600, never an existing one), flushed to disk. Removes it on failure.
void writeNewFile(const fs::path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) failErrno("cannot create", path, errno);
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            ::close(fd);
            ::unlink(path.c_str());
            failErrno("cannot write", path, error);
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        const int error = errno;
        ::unlink(path.c_str());
        failErrno("cannot write", path, error);
    }
}

// A new id, later than every id this process handed out before: microseconds since the epoch, made
// strictly increasing, with the process id so that two processes never collide.
std::string newMessageId() {
    static std::atomic<std::int64_t> last{0};
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::int64_t micros = static_cast<std::int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
    std::int64_t previous = last.load();
    while (true) {
        const std::int64_t next = std::max(micros, previous + 1);
        if (last.compare_exchange_weak(previous, next)) {
            micros = next;
            break;
        }
    }
    static std::atomic<unsigned> counter{0};
    char id[64];
    std::snprintf(id, sizeof id, "%010lld.%06lldP%ldQ%u", static_cast<long long>(micros / 1000000),
                  static_cast<long long>(micros % 1000000), static_cast<long>(::getpid()), ++counter);
    return id;
}

std::string readWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw MapiError(MAPI_E_INVALID_MESSAGE, "cannot read " + path.string());
    std::ostringstream out;
    out << in.rdbuf();
    return std::move(out).str();
}

timespec modificationTime(const fs::path& dir) {
    struct stat info {};
    if (::stat(dir.c_str(), &info) != 0) return timespec{};
    return info.st_mtim;
}

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The id and flags of a Maildir file name: "id" or "id:2,FLAGS".
std::string idOfName(std::string_view name) {
    return std::string(name.substr(0, name.find(':')));
}
std::string flagsOfName(std::string_view name) {
    const size_t info = name.find(":2,");
    return info == std::string_view::npos ? std::string() : std::string(name.substr(info + 3));
}

std::uint64_t fnv1a(std::string_view text) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace

bool isValidMessageId(std::string_view id) {
    if (id.empty() || id.size() > 64 || id == "." || id == "..") return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '_' || c == '-';
    });
}

std::string safeAttachmentName(std::string_view mimeFileName) {
    std::string_view base = mimeFileName;
    const size_t slash = base.find_last_of("/\\");
    if (slash != std::string_view::npos) base = base.substr(slash + 1);
    std::string name;
    for (const char c : base)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) name += c;
    const size_t firstKept = name.find_first_not_of(". ");
    name = firstKept == std::string::npos ? std::string() : name.substr(firstKept);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    // A file name holds at most 255 bytes; leave room for " (NNN)" and cut on a character boundary.
    if (name.size() > 240) {
        size_t cut = 240;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    return name.empty() ? "piece-jointe" : name;
}

struct MaildirStore::Index {
    struct Entry {
        std::string id;
        std::string name;  // file name in new/ or cur/
        bool inCur = false;
        bool read = false;
    };
    std::vector<Entry> entries;  // sorted by id: reception order
    timespec newTime{}, curTime{};
    bool valid = false;
    bool racy = false;  // the folders changed too close to the scan for their time to be trusted

    Entry* find(std::string_view id) {
        const auto at = std::lower_bound(entries.begin(), entries.end(), id,
                                         [](const Entry& e, std::string_view key) { return e.id < key; });
        return (at != entries.end() && at->id == id) ? &*at : nullptr;
    }
};

MaildirStore::MaildirStore(fs::path root) : root_(std::move(root)), index_(std::make_unique<Index>()) {
    std::error_code error;
    fs::create_directories(root_.parent_path(), error);
    makePrivateDir(root_);
    for (const std::string_view folder : folders) {
        makePrivateDir(root_ / folder);
        for (const char* sub : {"tmp", "new", "cur"}) makePrivateDir(root_ / folder / sub);
    }
    makePrivateDir(root_ / "attachments");
    makePrivateDir(root_ / "state");
}

MaildirStore::~MaildirStore() = default;

const fs::path& MaildirStore::root() const {
    return root_;
}

std::string MaildirStore::addToOutbox(std::string_view rawMessage) {
    const std::string id = newMessageId();
    const fs::path temporary = root_ / "outbox" / "tmp" / id;
    writeNewFile(temporary, rawMessage);
    const fs::path final = root_ / "outbox" / "new" / id;
    if (::rename(temporary.c_str(), final.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        failErrno("cannot move into the outbox", final, error);
    }
    syncDir(final.parent_path());
    return id;
}

std::vector<fs::path> MaildirStore::outbox() const {
    std::vector<std::pair<std::string, fs::path>> found;
    for (const char* sub : {"new", "cur"}) {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(root_ / "outbox" / sub, error)) {
            const std::string name = entry.path().filename().string();
            if (!name.starts_with(".") && entry.is_regular_file(error))
                found.emplace_back(idOfName(name), entry.path());
        }
    }
    std::sort(found.begin(), found.end());
    std::vector<fs::path> paths;
    for (auto& [id, path] : found) paths.push_back(std::move(path));
    return paths;
}

void MaildirStore::markSent(const fs::path& outboxFile) {
    const fs::path parent = outboxFile.parent_path();
    if (parent != root_ / "outbox" / "new" && parent != root_ / "outbox" / "cur")
        throw MapiError(MAPI_E_INVALID_MESSAGE, "not a message of the outbox: " + outboxFile.string());
    const fs::path sent = root_ / "sent" / "cur" / (idOfName(outboxFile.filename().string()) + ":2,S");
    if (::rename(outboxFile.c_str(), sent.c_str()) != 0)
        failErrno("cannot move into sent", outboxFile, errno);
    syncDir(sent.parent_path());
}

std::string MaildirStore::deliverToInbox(std::string_view rawMessage) {
    const std::lock_guard lock(mutex_);
    const timespec newBefore = modificationTime(root_ / "inbox" / "new");
    const std::string id = newMessageId();
    const fs::path temporary = root_ / "inbox" / "tmp" / id;
    writeNewFile(temporary, rawMessage);
    const fs::path final = root_ / "inbox" / "new" / id;
    if (::rename(temporary.c_str(), final.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        failErrno("cannot move into the inbox", final, error);
    }
    syncDir(final.parent_path());
    Index& index = *index_;
    if (index.valid && sameTime(index.newTime, newBefore)) {
        // Our ids grow, so the new one normally goes last; insert in place all the same.
        Index::Entry entry{id, id, false, false};
        const auto at =
            std::lower_bound(index.entries.begin(), index.entries.end(), id,
                             [](const Index::Entry& e, const std::string& key) { return e.id < key; });
        index.entries.insert(at, std::move(entry));
        index.newTime = modificationTime(root_ / "inbox" / "new");
    } else {
        index.valid = false;
    }
    return id;
}

const MaildirStore::Index& MaildirStore::freshIndex() const {
    Index& index = *index_;
    const fs::path newDir = root_ / "inbox" / "new";
    const fs::path curDir = root_ / "inbox" / "cur";
    const timespec newTime = modificationTime(newDir);
    const timespec curTime = modificationTime(curDir);
    if (index.valid && !index.racy && sameTime(newTime, index.newTime) && sameTime(curTime, index.curTime))
        return index;
    timespec scanStart{};
    ::clock_gettime(CLOCK_REALTIME, &scanStart);
    std::vector<Index::Entry> entries;
    for (const bool inCur : {false, true}) {
        std::error_code error;
        for (const auto& file : fs::directory_iterator(inCur ? curDir : newDir, error)) {
            const std::string name = file.path().filename().string();
            const std::string id = idOfName(name);
            if (!isValidMessageId(id) || name.starts_with(".")) continue;
            const bool read = inCur && flagsOfName(name).find('S') != std::string::npos;
            entries.push_back(Index::Entry{id, name, inCur, read});
        }
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Index::Entry& a, const Index::Entry& b) { return a.id < b.id; });
    // The same id twice (a copy left by a crashed tool): the first one stands.
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const Index::Entry& a, const Index::Entry& b) { return a.id == b.id; }),
                  entries.end());
    index.entries = std::move(entries);
    index.newTime = newTime;
    index.curTime = curTime;
    index.valid = true;
    // A folder changed within the last two seconds may change again without its time moving (coarse
    // file-system clocks): such an index is used once and built again next time.
    index.racy = std::max(newTime.tv_sec, curTime.tv_sec) + 2 >= scanStart.tv_sec;
    return index;
}

std::vector<MaildirStore::InboxEntry> MaildirStore::inbox() const {
    const std::lock_guard lock(mutex_);
    std::vector<InboxEntry> list;
    for (const Index::Entry& entry : freshIndex().entries) list.push_back(InboxEntry{entry.id, entry.read});
    return list;
}

std::optional<std::string> MaildirStore::nextInInbox(std::string_view seed, bool unreadOnly) const {
    if (!seed.empty() && !isValidMessageId(seed))
        throw MapiError(MAPI_E_INVALID_MESSAGE, "not a message id: " + std::string(seed));
    const std::lock_guard lock(mutex_);
    const Index& index = freshIndex();
    auto at = seed.empty()
                  ? index.entries.begin()
                  : std::upper_bound(index.entries.begin(), index.entries.end(), seed,
                                     [](std::string_view key, const Index::Entry& e) { return key < e.id; });
    for (; at != index.entries.end(); ++at)
        if (!unreadOnly || !at->read) return at->id;
    return std::nullopt;
}

fs::path MaildirStore::inboxFile(std::string_view id) const {
    if (!isValidMessageId(id))
        throw MapiError(MAPI_E_INVALID_MESSAGE, "not a message id: " + std::string(id));
    const std::lock_guard lock(mutex_);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (attempt == 1) index_->valid = false;  // the file moved under us: look again
        const Index::Entry* entry = const_cast<Index&>(freshIndex()).find(id);
        if (!entry) continue;
        fs::path path = root_ / "inbox" / (entry->inCur ? "cur" : "new") / entry->name;
        if (::access(path.c_str(), F_OK) == 0) return path;
    }
    throw MapiError(MAPI_E_INVALID_MESSAGE, "no such message in the inbox: " + std::string(id));
}

std::string MaildirStore::readInboxMessage(std::string_view id) const {
    return readWholeFile(inboxFile(id));
}

bool MaildirStore::isRead(std::string_view id) const {
    const fs::path path = inboxFile(id);
    return path.parent_path().filename() == "cur" &&
           flagsOfName(path.filename().string()).find('S') != std::string::npos;
}

void MaildirStore::markRead(std::string_view id) {
    const fs::path from = inboxFile(id);
    const std::string name = from.filename().string();
    std::string flags = flagsOfName(name);
    const bool inCur = from.parent_path().filename() == "cur";
    if (inCur && flags.find('S') != std::string::npos) return;
    flags += 'S';
    std::sort(flags.begin(), flags.end());
    flags.erase(std::unique(flags.begin(), flags.end()), flags.end());
    const std::string newName = std::string(id) + ":2," + flags;
    const fs::path to = root_ / "inbox" / "cur" / newName;
    const std::lock_guard lock(mutex_);
    const timespec newBefore = modificationTime(root_ / "inbox" / "new");
    const timespec curBefore = modificationTime(root_ / "inbox" / "cur");
    if (::rename(from.c_str(), to.c_str()) != 0) failErrno("cannot mark as read", from, errno);
    Index& index = *index_;
    Index::Entry* entry = index.valid ? index.find(id) : nullptr;
    if (entry && sameTime(index.newTime, newBefore) && sameTime(index.curTime, curBefore)) {
        entry->name = newName;
        entry->inCur = true;
        entry->read = true;
        index.newTime = modificationTime(root_ / "inbox" / "new");
        index.curTime = modificationTime(root_ / "inbox" / "cur");
    } else {
        index.valid = false;
    }
}

fs::path MaildirStore::saveAttachment(std::string_view id, std::string_view mimeFileName,
                                      std::string_view bytes) {
    if (!isValidMessageId(id))
        throw MapiError(MAPI_E_INVALID_MESSAGE, "not a message id: " + std::string(id));
    const fs::path dir = root_ / "attachments" / std::string(id);
    makePrivateDir(dir);
    const std::string name = safeAttachmentName(mimeFileName);
    const size_t dot = name.rfind('.');
    const std::string stem = (dot == std::string::npos || dot == 0) ? name : name.substr(0, dot);
    const std::string extension = (dot == std::string::npos || dot == 0) ? std::string() : name.substr(dot);
    // Written aside, then linked under its final name: link() never replaces a file, so two readers
    // saving the same name at once each get their own.
    const fs::path temporary = root_ / "inbox" / "tmp" / ("attachment." + newMessageId());
    writeNewFile(temporary, bytes);
    for (int n = 1; n < 100000; ++n) {
        const fs::path target = dir / (n == 1 ? name : stem + " (" + std::to_string(n) + ")" + extension);
        if (::link(temporary.c_str(), target.c_str()) == 0) {
            ::unlink(temporary.c_str());
            syncDir(dir);
            return target;
        }
        const int error = errno;
        if (error != EEXIST) {
            ::unlink(temporary.c_str());
            throw MapiError(MAPI_E_ATTACHMENT_WRITE_FAILURE,
                            "cannot save " + target.string() + ": " + std::strerror(error));
        }
        std::ifstream existing(target, std::ios::binary);
        std::ostringstream existingBytes;
        existingBytes << existing.rdbuf();
        if (existing && existingBytes.view() == bytes) {
            // The same attachment saved by an earlier reading of the message: no second copy.
            ::unlink(temporary.c_str());
            return target;
        }
    }
    ::unlink(temporary.c_str());
    throw MapiError(MAPI_E_ATTACHMENT_WRITE_FAILURE, "too many attachments named " + name);
}

namespace {
fs::path stateFile(const fs::path& root, const std::string& key) {
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.state", static_cast<unsigned long long>(fnv1a(key)));
    return root / "state" / name;
}
}  // namespace

MaildirStore::SyncState MaildirStore::loadSyncState(const std::string& key) const {
    SyncState state;
    std::ifstream in(stateFile(root_, key), std::ios::binary);
    if (!in) return state;
    std::string line;
    if (!std::getline(in, line) || line != "key " + key)
        return state;  // another key with the same hash, or a damaged file: start afresh
    while (std::getline(in, line)) {
        if (line.starts_with("uidvalidity "))
            state.uidValidity = line.substr(12);
        else if (line.starts_with("seen "))
            state.seen.insert(line.substr(5));
    }
    return state;
}

void MaildirStore::saveSyncState(const std::string& key, const SyncState& state) {
    const auto hasBreak = [](const std::string& text) {
        return text.find_first_of("\r\n") != std::string::npos;
    };
    if (hasBreak(key) || hasBreak(state.uidValidity) ||
        std::any_of(state.seen.begin(), state.seen.end(), hasBreak))
        throw MapiError(MAPI_E_FAILURE, "a sync state value holds a line break");
    std::string text = "key " + key + "\nuidvalidity " + state.uidValidity + "\n";
    for (const std::string& uid : state.seen) text += "seen " + uid + "\n";
    const fs::path final = stateFile(root_, key);
    const fs::path temporary = root_ / "inbox" / "tmp" / ("state." + newMessageId());
    writeNewFile(temporary, text);
    if (::rename(temporary.c_str(), final.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        failErrno("cannot save the sync state", final, error);
    }
    syncDir(final.parent_path());
}

}  // namespace missiva::mapi
