/*
 * Builds score signatures with SignScore and checks them with SignatureMatches. The signed text
 * alternates an 8-digit lowercase hex noise word with each field, one per line with no trailing
 * newline. It is scrambled with kScoreSalt, then the login key, then the level identity, and
 * Unscramble undoes these in reverse order. A changed field, key or identity fails to match, as
 * does any text that breaks this layout. Without a login key or identity, SignScore gives an empty
 * string.
 */
#include "wire/score_signature.h"

#include "wire/scramble_keys.h"
#include "wire/string_scramble.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
const SignedScoreFields kFields{"4711", "2", "downhill", "4", "3", "98765"};
// The noise includes 0 and 0xffffffff, so both ends of the 8-digit hex form are pinned.
const SignatureNoise kNoise{0x0000002a, 0xdeadbeef, 0, 1, 0x7fff0001, 0xffffffff};
const std::string kLoginKey = "session-key-0001";
const std::string kIdentity = "0000000100000001";

std::string Unscramble(const std::string& signature, const std::string& loginKey, const std::string& identity)
{
    return DecryptString(DecryptString(DecryptString(signature, identity), loginKey), kScoreSalt);
}

std::string Scramble(const std::string& text)
{
    return EncryptString(EncryptString(EncryptString(text, kScoreSalt), kLoginKey), kIdentity);
}

TEST(ScoreSignature, HoldsEachValueBehindItsRandomWordOnePerLine)
{
    const std::string signature = SignScore(kFields, kNoise, kLoginKey, kIdentity);
    EXPECT_EQ(Unscramble(signature, kLoginKey, kIdentity), "0000002a\n4711\ndeadbeef\n2\n00000000\ndownhill\n"
                                                           "00000001\n4\n7fff0001\n3\nffffffff\n98765");
    EXPECT_TRUE(SignatureMatches(signature, kFields, kLoginKey, kIdentity));
}

TEST(ScoreSignature, AnythingChangedDoesNotMatch)
{
    const std::string signature = SignScore(kFields, kNoise, kLoginKey, kIdentity);
    // Appending "0" to one field at a time shows that each of the six fields is covered.
    for (std::string SignedScoreFields::*field :
         {&SignedScoreFields::user, &SignedScoreFields::character, &SignedScoreFields::level,
          &SignedScoreFields::score1, &SignedScoreFields::score2, &SignedScoreFields::time})
    {
        SignedScoreFields changed = kFields;
        changed.*field += "0";
        EXPECT_FALSE(SignatureMatches(signature, changed, kLoginKey, kIdentity)) << changed.*field;
    }
    // The scrambling reads only some of a key's bytes: these keys differ in their first.
    EXPECT_FALSE(SignatureMatches(signature, kFields, "Session-key-0001", kIdentity));
    // The identity likewise differs only in its first byte.
    EXPECT_FALSE(SignatureMatches(signature, kFields, kLoginKey, "1000000100000001"));

    struct Case
    {
        const char* what;
        std::string signature;
    } refused[] = {
        {"empty", ""},
        {"a random field in capitals", Scramble("0000002A\n4711\ndeadbeef\n2\n00000000\ndownhill\n"
                                                "00000001\n4\n7fff0001\n3\nffffffff\n98765")},
        {"a random field of 7 digits", Scramble("000002a\n4711\ndeadbeef\n2\n00000000\ndownhill\n"
                                                "00000001\n4\n7fff0001\n3\nffffffff\n98765")},
        {"a line more", Scramble("0000002a\n4711\ndeadbeef\n2\n00000000\ndownhill\n"
                                 "00000001\n4\n7fff0001\n3\nffffffff\n98765\n")},
    };
    // Each refused text is scrambled the right way, so only its layout differs: capital hex
    // digits, a 7-digit word, or a trailing newline.
    for (const Case& c : refused)
        EXPECT_FALSE(SignatureMatches(c.signature, kFields, kLoginKey, kIdentity)) << c.what;
}

TEST(ScoreSignature, WithoutALoginKeyOrALevelIdentityThereIsNone)
{
    EXPECT_EQ(SignScore(kFields, kNoise, "", kIdentity), "");
    EXPECT_EQ(SignScore(kFields, kNoise, kLoginKey, ""), "");
    // A signature made with a key does not match when it is checked without one.
    EXPECT_FALSE(SignatureMatches(SignScore(kFields, kNoise, kLoginKey, kIdentity), kFields, "", kIdentity));
}
} // namespace
