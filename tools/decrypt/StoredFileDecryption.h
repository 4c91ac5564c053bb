// Decrypts one stored file of an encrypted backup: AES-256-CBC with a zero IV, streamed in
// chunks so that memory stays constant whatever the size, and cut to the size its record gives.
#pragma once

#include "tools/decrypt/KeyCrypto.h"

#include <cstdint>
#include <optional>
#include <string>

namespace lumidex::decrypt {

enum class DecryptionStatus
{
    Done,
    BadInput,   // the stored file is missing, not a regular file, cut short or malformed
    OutputError // the output cannot be written (a full disk, for instance)
};

struct DecryptionResult
{
    DecryptionStatus status = DecryptionStatus::Done;
    std::string reason; // for the two failures
};

// Decrypts `source` into the new file `target` (created with O_EXCL, mode 0600). With a recorded
// size the plaintext is cut to it, and a stored file whose length is not a multiple of 16, is
// shorter than the size or longer by more than one block is refused; without one a valid PKCS#7
// padding is removed. A missing stored file of recorded size 0 gives an empty file. Stored files
// are opened without following links and must be regular files. On failure `target` is removed.
DecryptionResult decryptStoredFile(const std::string& source, const Key& key,
                                   std::optional<std::uint64_t> size, const std::string& target);

// Copies the plain file `source` into the new file `target` (a plain Manifest.db).
DecryptionResult copyPlainFile(const std::string& source, const std::string& target);

} // namespace lumidex::decrypt
