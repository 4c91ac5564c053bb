// The keybag parser and the key arithmetic against public test vectors of iTunes backup hashes,
// and hostile keybags that must end in an error text, never a read past the bytes.
#include "tests/fixtures/BackupEncryptor.h"
#include "tools/decrypt/ClassKeys.h"
#include "tools/decrypt/Keybag.h"

#include <gtest/gtest.h>

namespace lumidex::decrypt {
namespace {

using fixtures::appendKeybagRecord;
using fixtures::keybagNumber;

std::string fromHex(std::string_view hex)
{
    std::string bytes;
    for (std::size_t index = 0; index + 1 < hex.size(); index += 2) {
        bytes += static_cast<char>(std::stoi(std::string(hex.substr(index, 2)), nullptr, 16));
    }
    return bytes;
}

struct VectorCase
{
    const char* name;
    const char* wrappedKey;
    const char* salt;
    std::uint32_t iterations;
    const char* passwordSalt; // empty before iOS 10.2
    std::uint32_t passwordIterations;
    const char* password;
    const char* keyEncryptionKey;
};

// hashcat's self-test hashes of modes 14700 (iOS 9) and 14800 (iOS 10.2), password "hashcat".
const VectorCase vectors[] = {
    {"ios9", "ebd7f9b33293b2511f0a4139d5b213feff51476968863cef60ec38d720497b6ff39a0bb63fa9f84e",
     "2202015774208421818002001652122401871832", 10000, "", 0, "hashcat",
     "a29e0b44321c66a8f34c587ce924421e37231a3f020598a9a1a2ccdb71b424db"},
    {"ios10", "17a3b858e79bc273be43a9f113b71efe7ec8e7e401396b350180b4592ef45db67ffef7b2d64329a5",
     "2721336781705041205314422175267631184867", 10000, "99fafc983e732998adb9fadc162a2e382143f115", 1000,
     "hashcat", "ca1bdd8196307fe1e2ed421321267d96e2988bf12f736035192cfed20ec823ea"},
};

std::string vectorKeybag(const VectorCase& vector)
{
    std::string bytes;
    appendKeybagRecord(bytes, "VERS", keybagNumber(3));
    appendKeybagRecord(bytes, "UUID", std::string(16, 'u'));
    appendKeybagRecord(bytes, "SALT", fromHex(vector.salt));
    appendKeybagRecord(bytes, "ITER", keybagNumber(vector.iterations));
    if (vector.passwordSalt[0]) {
        appendKeybagRecord(bytes, "DPIC", keybagNumber(vector.passwordIterations));
        appendKeybagRecord(bytes, "DPSL", fromHex(vector.passwordSalt));
    }
    appendKeybagRecord(bytes, "UUID", std::string(16, 'c'));
    appendKeybagRecord(bytes, "CLAS", keybagNumber(1));
    appendKeybagRecord(bytes, "WRAP", keybagNumber(2));
    appendKeybagRecord(bytes, "KTYP", keybagNumber(0));
    appendKeybagRecord(bytes, "WPKY", fromHex(vector.wrappedKey));
    return bytes;
}

TEST(KeybagTest, PublicVectorsDeriveTheKnownKeyAndUnwrapOnlyWithTheRightPassword)
{
    for (const VectorCase& vector : vectors) {
        SCOPED_TRACE(vector.name);
        const KeybagResult parsed = parseKeybag(vectorKeybag(vector));
        ASSERT_TRUE(parsed.keybag) << parsed.error;
        EXPECT_EQ(parsed.keybag->doubleDerivation(), vector.passwordSalt[0] != '\0');
        const Key key = deriveKeyEncryptionKey(vector.password, *parsed.keybag);
        EXPECT_EQ(std::string(key.begin(), key.end()), fromHex(vector.keyEncryptionKey));
        EXPECT_EQ(unlockClassKeys(*parsed.keybag, key).outcome, UnlockOutcome::Unlocked);
        const Key wrongKey = deriveKeyEncryptionKey("hashcaT", *parsed.keybag);
        EXPECT_EQ(unlockClassKeys(*parsed.keybag, wrongKey).outcome, UnlockOutcome::WrongPassword);
    }
}

TEST(KeybagTest, UnknownTagsAreSkippedAndClassesAreFoundByNumber)
{
    std::string bytes;
    appendKeybagRecord(bytes, "UUID", std::string(16, 'u'));
    appendKeybagRecord(bytes, "WRAP", keybagNumber(7)); // the bag's own, not a class's
    appendKeybagRecord(bytes, "ZZZZ", std::string(300, 'z'));
    appendKeybagRecord(bytes, "SALT", std::string(20, 's'));
    appendKeybagRecord(bytes, "ITER", keybagNumber(5));
    for (const std::uint32_t protectionClass : {11u, 3u}) {
        appendKeybagRecord(bytes, "UUID", std::string(16, 'c'));
        appendKeybagRecord(bytes, "CLAS", keybagNumber(protectionClass));
        appendKeybagRecord(bytes, "QQQQ", "");
        appendKeybagRecord(bytes, "WRAP", keybagNumber(protectionClass == 11 ? 3 : 2));
        appendKeybagRecord(bytes, "WPKY", std::string(40, 'w'));
    }
    const KeybagResult parsed = parseKeybag(bytes);
    ASSERT_TRUE(parsed.keybag) << parsed.error;
    ASSERT_EQ(parsed.keybag->classes.size(), 2u);
    EXPECT_EQ(parsed.keybag->classes[0].protectionClass, 11u);
    EXPECT_EQ(parsed.keybag->classes[0].wrap, 3u);
    EXPECT_EQ(parsed.keybag->classes[1].protectionClass, 3u);
    EXPECT_EQ(parsed.keybag->classes[1].wrap, 2u);
    EXPECT_FALSE(parsed.keybag->doubleDerivation());
    const UnlockResult unlocked = unlockClassKeys(*parsed.keybag, Key {});
    EXPECT_EQ(unlocked.outcome, UnlockOutcome::WrongPassword);
    EXPECT_TRUE(unlocked.classKeys.deviceOnly.contains(11));
}

TEST(KeybagTest, HostileKeybagsGiveAnErrorText)
{
    std::string good;
    appendKeybagRecord(good, "UUID", std::string(16, 'u'));
    appendKeybagRecord(good, "SALT", std::string(20, 's'));
    appendKeybagRecord(good, "ITER", keybagNumber(10));

    std::string absurdLength = good;
    absurdLength.replace(4, 4, keybagNumber(0xFFFFFFF0));
    std::string hugeIterations;
    appendKeybagRecord(hugeIterations, "SALT", std::string(20, 's'));
    appendKeybagRecord(hugeIterations, "ITER", keybagNumber(0xFFFFFFFF));
    std::string zeroIterations;
    appendKeybagRecord(zeroIterations, "SALT", std::string(20, 's'));
    appendKeybagRecord(zeroIterations, "ITER", keybagNumber(0));
    std::string hugePasswordIterations = good;
    appendKeybagRecord(hugePasswordIterations, "DPSL", std::string(20, 'p'));
    appendKeybagRecord(hugePasswordIterations, "DPIC", keybagNumber(maximumSha256Iterations + 1));

    const struct
    {
        const char* name;
        std::string bytes;
        const char* error;
    } cases[] = {
        {"empty", "", "no SALT"},
        {"cut in a header", good.substr(0, 5), "cut short"},
        {"cut in a value", good.substr(0, good.size() - 2), "claims 4 bytes but only 2"},
        {"absurd length", absurdLength, "claims 4294967280 bytes"},
        {"iterations beyond the cap", hugeIterations, "4294967295 SHA-1 iterations"},
        {"no iterations", zeroIterations, "0 SHA-1 iterations"},
        {"SHA-256 iterations beyond the cap", hugePasswordIterations, "100000001 SHA-256 iterations"},
    };
    for (const auto& [name, bytes, error] : cases) {
        SCOPED_TRACE(name);
        const KeybagResult parsed = parseKeybag(bytes);
        EXPECT_FALSE(parsed.keybag);
        EXPECT_NE(parsed.error.find(error), std::string::npos) << parsed.error;
    }
    EXPECT_TRUE(parseKeybag(good).keybag);
}

} // namespace
} // namespace lumidex::decrypt
