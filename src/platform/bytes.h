// Byte order of the files. Every integer in a record file is stored most significant byte
// first, whatever the machine; doubles are stored in little-endian order (the order of the
// machines the files were first written on). Nothing is ever written to disk by copying a
// structure's memory: every stored value passes through these helpers.
#pragma once

#include <cstdint>
#include <cstring>

namespace tmar {

inline uint16_t get_be16(const void* at) {
    const auto* p = static_cast<const uint8_t*>(at);
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

inline uint32_t get_be32(const void* at) {
    const auto* p = static_cast<const uint8_t*>(at);
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

inline uint64_t get_be64(const void* at) {
    const auto* p = static_cast<const uint8_t*>(at);
    return (uint64_t{get_be32(p)} << 32) | get_be32(p + 4);
}

inline void put_be16(void* at, uint16_t value) {
    auto* p = static_cast<uint8_t*>(at);
    p[0] = static_cast<uint8_t>(value >> 8);
    p[1] = static_cast<uint8_t>(value);
}

inline void put_be32(void* at, uint32_t value) {
    auto* p = static_cast<uint8_t*>(at);
    p[0] = static_cast<uint8_t>(value >> 24);
    p[1] = static_cast<uint8_t>(value >> 16);
    p[2] = static_cast<uint8_t>(value >> 8);
    p[3] = static_cast<uint8_t>(value);
}

inline int16_t get_be16s(const void* at) { return static_cast<int16_t>(get_be16(at)); }
inline int32_t get_be32s(const void* at) { return static_cast<int32_t>(get_be32(at)); }
inline void put_be16s(void* at, int16_t value) { put_be16(at, static_cast<uint16_t>(value)); }
inline void put_be32s(void* at, int32_t value) { put_be32(at, static_cast<uint32_t>(value)); }

inline double get_le_double(const void* at) {
    const auto* p = static_cast<const uint8_t*>(at);
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline void put_le_double(void* at, double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    auto* p = static_cast<uint8_t*>(at);
    for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(bits >> (8 * i));
}

}  // namespace tmar
