#include "platform/extended_attributes.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace twinfold::platform {

namespace {

// Most entries carry no attribute at all: one call on a small buffer answers for them.
constexpr size_t kFirstListSize = 1024;

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Calls `get(buffer, size)` (a list*/get*xattr call) until the buffer is large enough.
template <typename Get>
Status ReadGrowing(std::vector<char>& buffer, Get&& get) {
    if (buffer.empty()) buffer.resize(kFirstListSize);
    for (;;) {
        const ssize_t got = get(buffer.data(), buffer.size());
        if (got >= 0) {
            buffer.resize(static_cast<size_t>(got));
            return Status::Ok();
        }
        if (errno != ERANGE) return Status::Fail(errno);
        const ssize_t needed = get(nullptr, 0);
        if (needed < 0) return Status::Fail(errno);
        buffer.resize(static_cast<size_t>(needed) + 64);  // it may grow meanwhile
    }
}

template <typename List, typename Get>
Status ReadKept(bool privileged, ExtendedAttributes& out, List&& list, Get&& get) {
    out.clear();
    std::vector<char> names;
    Status status = ReadGrowing(names, list);
    if (!status) return status;
    std::vector<char> value;
    for (size_t at = 0; at < names.size();) {
        const std::string name(names.data() + at);
        at += name.size() + 1;
        if (!KeptAttributeName(name, privileged)) continue;
        value.clear();
        status = ReadGrowing(value, [&](char* data, size_t size) { return get(name, data, size); });
        if (status.error == ENODATA) continue;  // removed since it was listed
        if (!status) return status;
        out.emplace_back(name, std::string(value.data(), value.size()));
    }
    std::sort(out.begin(), out.end());
    return Status::Ok();
}

bool IsAccessList(std::string_view name) {
    return StartsWith(name, "system.posix_acl_");
}

// Whether the attribute may be left out quietly: one of the privileged namespaces that the
// process turns out not to be allowed to set. A user attribute or an ACL refused is a failure:
// the mirror would lack it for good.
bool MayNotSet(std::string_view name, int error) {
    return (error == EPERM || error == EACCES) && !StartsWith(name, "user.") && !IsAccessList(name);
}

// Whether the error refuses one attribute rather than the file: ext4 keeps all of an entry's
// attributes in one block of about 4 KB, and no single value may be larger.
bool RefusesThisAttribute(int error) {
    return error == ENOSPC || error == E2BIG || error == ERANGE;
}

// Sets each attribute not `already` there through `set` (an f/lsetxattr call, 0 or -1): one
// the process may not set is left out; a file system that keeps none sets `unsupported` and
// ends it. With `refused`, one the target refuses on its own is left out and noted there; a
// kind it does not keep counts so once it keeps another attribute of the entry.
// The ACLs come last: an ACL that takes the owner's write right would make the kernel refuse
// every user attribute after it.
template <typename Set>
Status SetEach(const ExtendedAttributes& attributes, const ExtendedAttributes& already, Set&& set,
               bool& unsupported, RefusedAttributes* refused) {
    std::vector<const std::pair<std::string, std::string>*> ordered;
    ordered.reserve(attributes.size());
    for (const auto& attribute : attributes) {
        if (!IsAccessList(attribute.first)) ordered.push_back(&attribute);
    }
    for (const auto& attribute : attributes) {
        if (IsAccessList(attribute.first)) ordered.push_back(&attribute);
    }
    bool keepsSome = !already.empty();
    RefusedAttributes notKept;
    for (const auto* entry : ordered) {
        const auto& attribute = *entry;
        if (std::binary_search(already.begin(), already.end(), attribute)) continue;
        if (set(attribute.first, attribute.second) == 0) {
            keepsSome = true;
            continue;
        }
        const int error = errno;
        if (AttributesNeverKept(error)) {
            if (refused == nullptr) {
                unsupported = true;
                return Status::Ok();
            }
            notKept.push_back({attribute.first, error});
            continue;
        }
        if (MayNotSet(attribute.first, error)) continue;
        if (refused == nullptr || !RefusesThisAttribute(error)) return Status::Fail(error);
        refused->push_back({attribute.first, error});
        keepsSome = true;  // it keeps attributes, only not this one
    }
    if (notKept.empty()) return Status::Ok();
    if (keepsSome) {
        refused->insert(refused->end(), notKept.begin(), notKept.end());
    } else {
        unsupported = true;
    }
    return Status::Ok();
}

}  // namespace

bool KeptAttributeName(std::string_view name, bool privileged) {
    if (StartsWith(name, "user.") || name == "system.posix_acl_access" ||
        name == "system.posix_acl_default") {
        return true;
    }
    return privileged && (StartsWith(name, "security.") || StartsWith(name, "trusted."));
}

bool AttributesNeverKept(int error) {
    return error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

Status ReadAttributesOfPath(const std::string& path, bool privileged, ExtendedAttributes& out) {
    const char* p = path.c_str();
    return ReadKept(
        privileged, out, [p](char* data, size_t size) { return llistxattr(p, data, size); },
        [p](const std::string& name, char* data, size_t size) {
            return lgetxattr(p, name.c_str(), data, size);
        });
}

Status ReadAttributesOfFd(int fd, bool privileged, ExtendedAttributes& out) {
    return ReadKept(
        privileged, out, [fd](char* data, size_t size) { return flistxattr(fd, data, size); },
        [fd](const std::string& name, char* data, size_t size) {
            return fgetxattr(fd, name.c_str(), data, size);
        });
}

Status CopyAttributesBetween(int in, int out, bool privileged, bool& unsupported,
                             RefusedAttributes* refused) {
    unsupported = false;
    // A new file takes the default ACL of its folder: it would give the copy rights that its
    // source does not give. What the copy has of its own is read first, and what the source
    // lacks is taken away.
    ExtendedAttributes inherited;
    char small[256];
    const ssize_t given = flistxattr(out, small, sizeof small);
    if (given != 0) {
        const Status read = ReadAttributesOfFd(out, privileged, inherited);
        if (!read && !AttributesNeverKept(read.error)) return read;
        // Only the ACLs come from the folder; a label the system gives every file is its own.
        std::erase_if(inherited,
                      [](const auto& attribute) { return !IsAccessList(attribute.first); });
    }
    // The common case, a file without attributes in a folder without a default ACL, costs
    // these two calls.
    ExtendedAttributes attributes;
    const ssize_t listed = flistxattr(in, small, sizeof small);
    if (listed != 0 && !(listed < 0 && AttributesNeverKept(errno))) {
        const Status status = ReadAttributesOfFd(in, privileged, attributes);
        if (!status && !AttributesNeverKept(status.error)) return status;
    }
    if (!inherited.empty()) {
        // The kernel asks for the owner's write right before it sets a user attribute.
        struct stat st;
        if (!privileged && fstat(out, &st) == 0 && (st.st_mode & S_IWUSR) == 0)
            fchmod(out, (st.st_mode & 07777) | S_IRUSR | S_IWUSR);
        for (const auto& [name, value] : inherited) {
            const auto kept = std::lower_bound(attributes.begin(), attributes.end(),
                                               std::make_pair(name, std::string()));
            if (kept != attributes.end() && kept->first == name) continue;
            if (fremovexattr(out, name.c_str()) != 0 && errno != ENODATA)
                return Status::Fail(errno);
        }
    }
    if (attributes.empty()) return Status::Ok();
    return SetEach(
        attributes, inherited,
        [out](const std::string& name, const std::string& value) {
            return fsetxattr(out, name.c_str(), value.data(), value.size(), 0);
        },
        unsupported, refused);
}

Status ApplyAttributesToPath(const std::string& target, const ExtendedAttributes& wanted,
                             bool privileged, bool& unsupported, RefusedAttributes* refused) {
    unsupported = false;
    ExtendedAttributes present;
    Status status = ReadAttributesOfPath(target, privileged, present);
    if (!status) {
        if (!AttributesNeverKept(status.error)) return status;
        unsupported = !wanted.empty();
        return Status::Ok();
    }
    const char* p = target.c_str();
    for (const auto& [name, value] : present) {
        const auto kept =
            std::lower_bound(wanted.begin(), wanted.end(), std::make_pair(name, std::string()));
        if (kept != wanted.end() && kept->first == name) continue;
        if (lremovexattr(p, name.c_str()) != 0 && errno != ENODATA && !MayNotSet(name, errno)) {
            return Status::Fail(errno);
        }
    }
    return SetEach(
        wanted, present,
        [p](const std::string& name, const std::string& value) {
            return lsetxattr(p, name.c_str(), value.data(), value.size(), 0);
        },
        unsupported, refused);
}

}  // namespace twinfold::platform
