// The option flags of the Simple MAPI component (`TMapiFlags`, held as the 16-bit set `TFlagList`) and
// the flags of a message read or sent (`TMessageFlags`). Bit n of a set stands for the member of
// ordinal n, so a set converts to and from its 16-bit value as callers store it.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace missiva {

// In this order: the ordinals are the bit numbers of the stored value.
enum TMapiFlags : std::uint8_t {
    mfShowUI,
    mfNewSession,
    mfDialog,
    mfEnvelopeOnly,
    mfSuppressAttach,
    mfBodyAsFile,
    mfPeek,
    mfUnreadOnly,
    mfGuaranteeFifo,
    mfABNoModify,
    mfForceDownload,
    mfPasswordUI,
    mfExplicitProfile,
    mfExtended,
    mfUseDefault,
};
inline constexpr int kMapiFlagCount = 15;

enum TMessageFlags : std::uint8_t { mmfUnread, mmfReceiptRequested, mmfSent };

// A set of the members of a small enumeration, one bit per ordinal.
template <class Enum, int Count>
class FlagSet {
    static_assert(Count > 0 && Count <= 16, "a set is held in 16 bits");

public:
    constexpr FlagSet() = default;
    constexpr FlagSet(std::initializer_list<Enum> members) {
        for (Enum member : members) insert(member);
    }
    // The set of a stored 16-bit value; bits beyond the last member are dropped.
    static constexpr FlagSet fromBits(std::uint16_t bits) {
        FlagSet set;
        set.bits_ = static_cast<std::uint16_t>(bits & kAll);
        return set;
    }
    constexpr std::uint16_t bits() const { return bits_; }
    constexpr bool contains(Enum member) const { return (bits_ & bit(member)) != 0; }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr void insert(Enum member) { bits_ = static_cast<std::uint16_t>(bits_ | bit(member)); }
    constexpr void remove(Enum member) { bits_ = static_cast<std::uint16_t>(bits_ & ~bit(member)); }
    friend constexpr bool operator==(FlagSet, FlagSet) = default;

private:
    static constexpr std::uint16_t kAll = static_cast<std::uint16_t>((1u << Count) - 1u);
    static constexpr std::uint16_t bit(Enum member) {
        return static_cast<std::uint16_t>(1u << static_cast<unsigned>(member));
    }
    std::uint16_t bits_ = 0;
};

using TFlagList = FlagSet<TMapiFlags, kMapiFlagCount>;
using TMessageFlagList = FlagSet<TMessageFlags, 3>;

}  // namespace missiva
