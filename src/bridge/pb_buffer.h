#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace bridge {

// Growable output buffer of the pb encoder. Callers reserve the most bytes a write can take,
// write through the raw pointer and commit the new end, so the hot path has one bounds check.
class PbBuffer {
  public:
    void Clear() { size_ = 0; }
    size_t Size() const { return size_; }
    const uint8_t* Data() const { return data_.get(); }
    uint8_t* Data() { return data_.get(); }
    size_t Capacity() const { return capacity_; }

    // Returns the write position with room for at least n more bytes.
    uint8_t* Reserve(size_t n) {
        if (capacity_ - size_ < n) Grow(n);
        return data_.get() + size_;
    }
    void Commit(uint8_t* end) { size_ = static_cast<size_t>(end - data_.get()); }

    void Append(const void* bytes, size_t n) {
        uint8_t* p = Reserve(n);
        if (n) std::memcpy(p, bytes, n);
        size_ += n;
    }

    // Opens n bytes at position pos, moving what follows; used to widen a length prefix.
    void Widen(size_t pos, size_t n) {
        Reserve(n);
        std::memmove(data_.get() + pos + n, data_.get() + pos, size_ - pos);
        size_ += n;
    }

    // Drops storage grown by one unusually large message so it is not held for the VM's life.
    void Trim(size_t keep) {
        if (capacity_ > keep) {
            data_.reset();
            capacity_ = 0;
            size_ = 0;
        }
    }

  private:
    void Grow(size_t n) {
        size_t want = capacity_ ? capacity_ * 2 : 256;
        while (want - size_ < n) want *= 2;
        auto bigger = std::make_unique_for_overwrite<uint8_t[]>(want);
        if (size_) std::memcpy(bigger.get(), data_.get(), size_);
        data_ = std::move(bigger);
        capacity_ = want;
    }

    std::unique_ptr<uint8_t[]> data_;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

}  // namespace bridge
