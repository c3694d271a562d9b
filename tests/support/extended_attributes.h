#pragma once
// Extended attributes and ACLs for tests that check they travel with the entries.

#include <sys/xattr.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace twinfold::testing {

inline void SetAttribute(const std::string& path, const std::string& name,
                         const std::string& value) {
    if (lsetxattr(path.c_str(), name.c_str(), value.data(), value.size(), 0) != 0) {
        ADD_FAILURE() << "setxattr " << name << " on " << path << ": " << std::strerror(errno);
    }
}

// The value of an attribute, or "(none)".
inline std::string AttributeOf(const std::string& path, const std::string& name) {
    char value[256];
    const ssize_t size = lgetxattr(path.c_str(), name.c_str(), value, sizeof value);
    return size < 0 ? std::string("(none)") : std::string(value, static_cast<size_t>(size));
}

// An access ACL granting the user 1234 read rights besides the owner's, the group's and the
// others' (the kernel's form of system.posix_acl_access).
inline std::string ReadAccessFor1234() {
    std::string acl;
    const auto put32 = [&acl](uint32_t v) {
        for (int i = 0; i < 4; ++i) acl.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    const auto entry = [&](uint16_t tag, uint16_t perm, uint32_t id) {
        acl.push_back(static_cast<char>(tag & 0xff));
        acl.push_back(static_cast<char>(tag >> 8));
        acl.push_back(static_cast<char>(perm & 0xff));
        acl.push_back(static_cast<char>(perm >> 8));
        put32(id);
    };
    put32(2);                    // version
    entry(0x01, 6, 0xffffffff);  // owner rw
    entry(0x02, 4, 1234);        // user 1234 r
    entry(0x04, 4, 0xffffffff);  // group r
    entry(0x10, 4, 0xffffffff);  // mask r
    entry(0x20, 0, 0xffffffff);  // others none
    return acl;
}

}  // namespace twinfold::testing
