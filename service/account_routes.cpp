/*
 * Handles registration, password login and the passwordless backend login. Each handler reads the
 * multipart form and checks its fields in turn, and the first check that fails picks the reply.
 * Login records a grant for the account in the store. BackendLogin then asks the store to open a
 * session under a fresh random key, passing it the grant and idle windows, and answers with bytes
 * from the wire writers.
 */
#include "service/form_checks.h"
#include "service/password_hash.h"
#include "service/request_form.h"
#include "service/service_replies.h"
#include "service/service_server.h"
#include "wire/backend_login.h"
#include "wire/scramble_keys.h"
#include "wire/string_scramble.h"

#include <httplib.h>

#include <algorithm>
#include <random>

namespace
{
// A reply is a digit code, "_" and a message; "0" alone means success.
constexpr const char* kBadForm = "2_The request is not a valid form.";
constexpr const char* kNameTaken = "3_That name is taken.";
constexpr const char* kWrongLogin = "4_Wrong user name or password.";
constexpr const char* kServiceError = "9_Service error.";

// A fresh login key: 16 letters and digits, so it travels unchanged in any form field.
std::string NewLoginKey()
{
    static constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::random_device random;
    // sizeof counts the closing NUL, so the top index is sizeof - 2 (61 for 62 characters) and the
    // NUL is never picked.
    std::uniform_int_distribution<size_t> pick(0, sizeof(kAlphabet) - 2);
    std::string key(16, '0');
    for (char& c : key)
        c = kAlphabet[pick(random)];
    return key;
}

// The shared guest account's name is nobody's to register, in any case.
bool IsGuestName(const std::string& name)
{
    // Only the request's bytes are lowered before comparing with the guest name as stored; sizes
    // are compared first because std::equal reads as many guest bytes as the name has.
    const std::string guest = ServiceStore::kGuestName;
    return name.size() == guest.size() &&
           std::equal(name.begin(), name.end(), guest.begin(),
                      [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}
} // namespace

void ServiceServer::Register(const httplib::Request& request, httplib::Response& response)
{
    const RequestForm form(request);
    const std::string name = form.Value("username");
    const std::string password = form.Value("password");
    const std::string email = form.Value("email");
    if (!form.Valid())
        return ReplyText(response, kBadForm);
    if (!IsUserName(name))
        return ReplyText(response, "2_A user name is 1 to 32 letters, digits or signs.");
    if (!IsPassword(password))
        return ReplyText(response, "2_A password is 1 to 128 characters.");
    if (!IsEmail(email))
        return ReplyText(response, "2_That is not an e-mail address.");
    if (IsGuestName(name))
        return ReplyText(response, kNameTaken);
    // An empty hash means salting or derivation failed, so nothing unusable is stored.
    const std::string hash = HashPassword(password);
    if (hash.empty())
        return ReplyText(response, kServiceError);
    // When creation fails, finding the name already stored tells a taken name apart from a store
    // failure.
    if (!store_.CreateAccount(name, hash, email, NowSeconds()))
        return ReplyText(response, store_.FindAccount(name) ? kNameTaken : kServiceError);
    ReplyText(response, "0");
}

// An unknown name, a malformed password and a wrong password all get the same reply, so the answer
// does not reveal which names exist.
void ServiceServer::Login(const httplib::Request& request, httplib::Response& response)
{
    const RequestForm form(request);
    if (!form.Valid())
        return ReplyText(response, kBadForm);
    const std::string password = form.Value("password");
    const auto account = store_.FindAccount(form.Value("username"));
    if (!account || !IsPassword(password) || !PasswordMatches(account->password, password))
        return ReplyText(response, kWrongLogin);
    if (!store_.GrantLogin(account->id, NowSeconds()))
        return ReplyText(response, kServiceError);
    ReplyText(response, "0");
}

// The backend login carries no password: it is honoured for the guest, and for an account only once,
// shortly after that account's password login, so naming a player is not enough to sign scores as them.
// Each login opens a session of its own; none ends another.
void ServiceServer::BackendLogin(const httplib::Request& request, httplib::Response& response)
{
    const RequestForm form(request);
    const std::string name = form.Value("name");
    // Value always gives a string, so this holds one until PercentDecode, which yields nullopt for
    // a broken escape.
    std::optional<std::string> scrambled = form.Value("v0");
    if (form.Value("urlenc") == "true")
        scrambled = PercentDecode(*scrambled);
    if (!form.Valid() || !scrambled ||
        DecryptString(*scrambled, kBackendLoginKey) != BackendLoginTextFor(name))
        return ReplyBytes(response, WriteLoginRefusal());

    const std::string key = NewLoginKey();
    // Names that fail the user-name check never reach the store; OpenSession yields the account
    // id, or nullopt when no session may open.
    const auto userId = IsUserName(name) ? store_.OpenSession(name, key, NowSeconds(), kLoginGrantSeconds,
                                                              kSessionIdleSeconds)
                                         : std::nullopt;
    if (!userId)
        return ReplyBytes(response, WriteLoginRefusal());
    ReplyBytes(response, WriteLoginReply(*userId, key));
}
