#pragma once
// Extended attributes and ACLs (which the kernel keeps as the attributes system.posix_acl_*):
// reading the ones a mirror keeps, and carrying them from an entry to its copy.

#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace twinfold::platform {

// Whether a mirror keeps the attribute: user.* and the POSIX ACLs always; security.* and
// trusted.* only for a process that may set them (`privileged`).
bool KeptAttributeName(std::string_view name, bool privileged);

// Whether the error says the file system keeps no extended attributes at all.
bool AttributesNeverKept(int error);

// The kept attributes of the entry at `path` (a link is not followed), sorted by name.
Status ReadAttributesOfPath(const std::string& path, bool privileged, ExtendedAttributes& out);
// The same for an open file or folder.
Status ReadAttributesOfFd(int fd, bool privileged, ExtendedAttributes& out);

// Gives the open, freshly written file `out` exactly the kept attributes of the open file `in`:
// what it inherited from its folder (a default ACL) and `in` lacks is removed. `unsupported`
// is set when the target's file system keeps none (nothing is then written). User attributes
// are set before the ACLs; a security.* or trusted.* attribute the process may not set is left
// out quietly, any other refusal fails. With `refused`, one the target
// refuses on its own (too large, or of a kind it does not keep) is left out and noted there;
// without it, that fails the copy.
Status CopyAttributesBetween(int in, int out, bool privileged, bool& unsupported,
                             RefusedAttributes* refused = nullptr);

// Makes the attributes of the entry at `target` (a path not followed in its last component)
// those of `wanted`: removes the kept ones it has beyond them and sets those that differ.
Status ApplyAttributesToPath(const std::string& target, const ExtendedAttributes& wanted,
                             bool privileged, bool& unsupported,
                             RefusedAttributes* refused = nullptr);

}  // namespace twinfold::platform
