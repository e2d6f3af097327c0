#pragma once

#include <string>

class qo_http_request;

// The player's account on the online service. Logic thread only.
extern std::string g_login_user_name;
extern std::string g_login_password;
// The login key from the backend login reply; empty until one was read.
extern std::string g_session_key;

// Passwords as stored: scrambled with the pad behind them; "" back for anything shorter than the pad.
std::string encrypt_password(const std::string& password);
std::string decrypt_password(const std::string& stored);

// Fill a request the script made for the register or login path; the script submits it and reads the text
// reply.
void initialise_register_request(qo_http_request* request, const std::string& name,
                                 const std::string& password, const std::string& email);
void initialise_login_request(qo_http_request* request, const std::string& name, const std::string& password);

// The backend login, as "guest" or with the stored user name; the script host polls its reply.
void guest_login();
void complete_vorne_login();
void SendBackendLogin();
