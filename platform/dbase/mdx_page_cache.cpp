// The index's block cache: a hash map of frames threaded on a recency list. Eviction writes a changed
// block back; the first write-back of a clean cache lets the index set its out-of-step mark first.
#include "mdx_page_cache.h"

#include <algorithm>
#include <cstring>

#include "file_io.h"

namespace dbase {

MdxPageCache::MdxPageCache(int fd, std::string path, uint32_t blockBytes, size_t limitBlocks)
    : fd_(fd), path_(std::move(path)), blockBytes_(blockBytes), limit_(limitBlocks < 8 ? 8 : limitBlocks) {}

MdxPageCache::Frame* MdxPageCache::lookup(uint32_t page) {
    Frame*& slot = recent_[page % recent_.size()];
    if (slot && slot->page == page) {
        touch(slot);
        return slot;
    }
    auto it = frames_.find(page);
    if (it == frames_.end()) return nullptr;
    touch(it->second.get());
    slot = it->second.get();
    return slot;
}

void MdxPageCache::forget(uint32_t page) {
    Frame*& slot = recent_[page % recent_.size()];
    if (slot && slot->page == page) slot = nullptr;
}

void MdxPageCache::unlink(Frame* f) {
    if (f->prev) f->prev->next = f->next;
    if (f->next) f->next->prev = f->prev;
    if (head_ == f) head_ = f->next;
    if (tail_ == f) tail_ = f->prev;
    f->prev = f->next = nullptr;
}

void MdxPageCache::touch(Frame* f) {
    if (head_ == f) return;
    unlink(f);
    f->next = head_;
    if (head_) head_->prev = f;
    head_ = f;
    if (!tail_) tail_ = f;
}

MdxPageCache::Frame* MdxPageCache::insert(uint32_t page) {
    auto frame = std::make_unique<Frame>();
    frame->page = page;
    if (!spare_.empty()) {
        frame->bytes = std::move(spare_.back());
        spare_.pop_back();
    } else {
        frame->bytes = std::make_unique<unsigned char[]>(blockBytes_);
    }
    Frame* f = frame.get();
    frames_.emplace(page, std::move(frame));
    touch(f);
    return f;
}

const unsigned char* MdxPageCache::read(uint32_t page) {
    if (Frame* f = lookup(page)) return f->bytes.get();
    Frame* f = insert(page);
    size_t got = 0;
    try {
        got = io::readAt(fd_, path_, f->bytes.get(), blockBytes_, uint64_t(page) * 512);
    } catch (...) {
        unlink(f);
        forget(page);
        frames_.erase(page);
        throw;
    }
    if (got != blockBytes_) {
        unlink(f);
        forget(page);
        frames_.erase(page);
        throw io::formatError(path_, "la page " + std::to_string(page) + " est au-delà de la fin du fichier");
    }
    return f->bytes.get();
}

void MdxPageCache::markDirty(Frame* f) {
    if (!f->dirty) {
        f->dirty = true;
        ++dirtyCount_;
    }
}

unsigned char* MdxPageCache::write(uint32_t page) {
    read(page);
    Frame* f = frames_.find(page)->second.get();
    markDirty(f);
    return f->bytes.get();
}

unsigned char* MdxPageCache::fresh(uint32_t page) {
    Frame* f = lookup(page);
    if (!f) f = insert(page);
    std::memset(f->bytes.get(), 0, blockBytes_);
    markDirty(f);
    return f->bytes.get();
}

void MdxPageCache::writeFrame(Frame* f) {
    if (!f->dirty) return;
    if (beforeFirstWrite) beforeFirstWrite();
    io::writeAt(fd_, path_, f->bytes.get(), blockBytes_, uint64_t(f->page) * 512);
    f->dirty = false;
    --dirtyCount_;
}

void MdxPageCache::writeBack() {
    if (dirtyCount_ == 0) return;
    std::vector<Frame*> dirty;
    dirty.reserve(dirtyCount_);
    for (auto& [page, frame] : frames_)
        if (frame->dirty) dirty.push_back(frame.get());
    std::sort(dirty.begin(), dirty.end(), [](const Frame* a, const Frame* b) { return a->page < b->page; });
    for (Frame* f : dirty) writeFrame(f);
}

void MdxPageCache::trim() {
    while (frames_.size() > limit_ && tail_) {
        Frame* f = tail_;
        writeFrame(f);
        unlink(f);
        spare_.push_back(std::move(f->bytes));
        if (spare_.size() > 64) spare_.pop_back();
        forget(f->page);
        frames_.erase(f->page);
    }
}

void MdxPageCache::drop() {
    recent_.fill(nullptr);
    frames_.clear();
    head_ = tail_ = nullptr;
    dirtyCount_ = 0;
}

}  // namespace dbase
