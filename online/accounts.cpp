/*
 * Holds the player's account state and builds the requests that use it: the register and login
 * forms the scripts submit, and the backend login sent from here. The form builders store the name
 * and password in the globals first, and SendBackendLogin later reads the stored name, so a guest
 * or script login must come before it.
 */
#include "online/accounts.h"

#include "online/http_request.h"
#include "online/login_poll.h"
#include "online/url_encode.h"
#include "script/engine_globals.h"
#include "script/script_host.h"
#include "script/service_urls.h"
#include "wire/backend_login.h"
#include "wire/scramble_keys.h"
#include "wire/string_scramble.h"

#include <memory>

std::string g_login_user_name;
std::string g_login_password;
std::string g_session_key;

namespace
{
// Counted once at start-up from the pad, which decrypt_password strips off again.
const std::string::size_type kPadLength = std::char_traits<char>::length(kPasswordPad);

// Keeps the name and password for the backend login that follows, and fills what both forms share.
bool PrepareAccountRequest(qo_http_request* request, const char* path, const std::string& name,
                           const std::string& password)
{
    // Stored before the null check, so a later backend login uses these credentials even when no
    // request was given.
    g_login_user_name = name;
    g_login_password = password;
    if (request == nullptr)
        return false;
    request->SetUrl(ServiceHostUrl() + path);
    request->add_var("username", name);
    request->add_var("password", password);
    return true;
}
} // namespace

std::string encrypt_password(const std::string& password)
{
    return EncryptString(password + kPasswordPad, kPasswordKey);
}

std::string decrypt_password(const std::string& stored)
{
    if (stored.size() < kPadLength)
        return "";
    const std::string plain = DecryptString(stored, kPasswordKey);
    // Keeps all but the last kPadLength characters, the pad that encrypt_password put behind the
    // password.
    return plain.substr(0, plain.size() - kPadLength);
}

void initialise_register_request(qo_http_request* request, const std::string& name,
                                 const std::string& password, const std::string& email)
{
    if (PrepareAccountRequest(request, "gi/register.php", name, password))
        request->add_var("email", email);
}

void initialise_login_request(qo_http_request* request, const std::string& name, const std::string& password)
{
    PrepareAccountRequest(request, "gi/login.php", name, password);
}

void guest_login()
{
    g_login_user_name = "guest";
    g_login_password.clear();
    SendBackendLogin();
}

void complete_vorne_login()
{
    SendBackendLogin();
}

void SendBackendLogin()
{
    auto* request = new qo_http_request(g_http_manager);
    request->SetUrl(g_backend_url + "login_vorne_debug" + ".php");
    request->add_var("name", g_login_user_name);
    // The login text for the stored name is scrambled with the backend key and then URL-encoded
    // before it goes into the form.
    request->add_var("v0",
                     UrlEncode(EncryptString(BackendLoginTextFor(g_login_user_name), kBackendLoginKey)));
    request->add_var("urlenc", "true");
    request->submit();
    // The host's pending login takes over this reference; without a host nobody would poll it.
    if (g_script_host != nullptr)
        g_script_host->SetPendingLogin(std::make_unique<RequestLogin>(request));
    else
        request->Release();
}
