/*
 * Binds the HTTP requests, the score rows they yield and the account functions into AngelScript.
 * Requests are reference types made by a factory that points them at a backend script, with the
 * manager in g_http_manager driving their transfers; http_score is a value type whose storage the
 * engine supplies and whose lifetime runs through the placement constructors and destructor here.
 * The account wrappers adapt the script's handle convention to the plain functions in accounts.
 */
#include "online/http_api.h"

#include "core/registration_check.h"
#include "core/script_binding.h"
#include "online/accounts.h"
#include "online/http_request.h"
#include "script/engine_globals.h"

#include <new>
#include <string>

using namespace AngelScript;

namespace
{
// The name is a script base name: "scores" becomes the backend base URL followed by "scores.php".
qo_http_request* CreateRequest(const std::string& name)
{
    auto* request = new qo_http_request(g_http_manager);
    request->SetUrl(g_backend_url + name + ".php");
    return request;
}

void ConstructScore(http_score* memory)
{
    // The engine provides the memory, sized by the sizeof given at registration; this only runs
    // the constructor in it.
    new (memory) http_score();
}

void CopyConstructScore(const http_score& other, http_score* memory)
{
    new (memory) http_score(other);
}

void DestructScore(http_score* score)
{
    // Only the destructor runs; the engine frees the memory itself.
    score->~http_score();
}

// The request functions take a handle and give its reference back before they return.
void InitialiseLoginRequest(qo_http_request* request, const std::string& name, const std::string& password)
{
    initialise_login_request(request, name, password);
    // A null handle has no reference to give back; initialise_login_request then only stores the
    // credentials.
    if (request != nullptr)
        request->Release();
}

void InitialiseRegisterRequest(qo_http_request* request, const std::string& name, const std::string& password,
                               const std::string& email)
{
    initialise_register_request(request, name, password, email);
    if (request != nullptr)
        request->Release();
}

} // namespace

void RegisterHttpApi(asIScriptEngine* engine)
{
    // Registered before the request type because its methods return http_score by value, and a
    // declaration can only name a type already known; asGetTypeTraits sets the flags for the C++
    // constructors, destructor and assignment, which the behaviours below supply.
    CheckRegistration(engine->RegisterObjectType("http_score", sizeof(http_score),
                                                 asOBJ_VALUE | asGetTypeTraits<http_score>()),
                      "http_score");

    const char* type = "qo_http_request";
    CheckRegistration(engine->RegisterObjectType(type, 0, asOBJ_REF), type);
    // Every method binds straight to a member of qo_http_request, with the script's object as
    // this; the getters marked property have no setters, so scripts can only read them.
    const ScriptMethod methods[] = {
        {"int submit()", asMETHOD(qo_http_request, submit)},
        {"void add_var(const string &in, const string &in)", asMETHOD(qo_http_request, add_var)},
        {"int get_state() property", asMETHOD(qo_http_request, get_state)},
        {"string get_result_string() property", asMETHOD(qo_http_request, get_result_string)},
        {"string get_error_string() property", asMETHOD(qo_http_request, get_error_string)},
        {"uint parse_vorne_login()", asMETHOD(qo_http_request, parse_vorne_login)},
        {"uint parse_vorne_register()", asMETHOD(qo_http_request, parse_vorne_register)},
        {"uint parse_score_list()", asMETHOD(qo_http_request, parse_score_list)},
        {"uint get_score_count_ss() property", asMETHOD(qo_http_request, get_score_count_ss)},
        {"uint get_score_count_ss_user() property", asMETHOD(qo_http_request, get_score_count_ss_user)},
        {"uint get_score_count_speed() property", asMETHOD(qo_http_request, get_score_count_speed)},
        {"uint get_score_count_speed_user() property", asMETHOD(qo_http_request, get_score_count_speed_user)},
        {"uint get_score_count_total() property", asMETHOD(qo_http_request, get_score_count_total)},
        {"uint get_rank_ss() property", asMETHOD(qo_http_request, get_rank_ss)},
        {"uint get_rank_speed() property", asMETHOD(qo_http_request, get_rank_speed)},
        {"http_score get_score_at_ss(uint)", asMETHOD(qo_http_request, get_score_at_ss)},
        {"http_score get_score_at_ss_user(uint)", asMETHOD(qo_http_request, get_score_at_ss_user)},
        {"http_score get_score_at_speed(uint)", asMETHOD(qo_http_request, get_score_at_speed)},
        {"http_score get_score_at_speed_user(uint)", asMETHOD(qo_http_request, get_score_at_speed_user)},
    };
    RegisterMethods(engine, type, methods);
    RegisterBehaviours(engine, type,
                       {{asBEHAVE_FACTORY, "qo_http_request@ f(const string &in)", asFUNCTION(CreateRequest),
                         asCALL_CDECL}});
    RegisterRefCounting<qo_http_request>(engine, type);

    const char* score = "http_score";
    // Each property reads and writes the field at its offset in the C++ struct, so scripts work on
    // the same memory as the reading code.
    const ScriptProperty properties[] = {
        {"string user_name", asOFFSET(http_score, user_name)},
        {"uint rank", asOFFSET(http_score, rank)},
        {"uint user_uid", asOFFSET(http_score, user_uid)},
        {"uint replay_uid", asOFFSET(http_score, replay_uid)},
        {"uint time", asOFFSET(http_score, time)},
        {"uint8 score1", asOFFSET(http_score, score1)},
        {"uint8 score2", asOFFSET(http_score, score2)},
        {"uint score_uid", asOFFSET(http_score, score_uid)},
        {"uint character_id", asOFFSET(http_score, character_id)},
    };
    RegisterProperties(engine, score, properties);
    // A copy keeps its own name, so copies and assignments go through the type's own copy.
    RegisterBehaviours(engine, score,
                       {
                           {asBEHAVE_CONSTRUCT, "void f()", asFUNCTION(ConstructScore), asCALL_CDECL_OBJLAST},
                           {asBEHAVE_CONSTRUCT, "void f(const http_score &in)",
                            asFUNCTION(CopyConstructScore), asCALL_CDECL_OBJLAST},
                           {asBEHAVE_DESTRUCT, "void f()", asFUNCTION(DestructScore), asCALL_CDECL_OBJLAST},
                       });
    RegisterMethods(engine, score,
                    {{"http_score &opAssign(const http_score &in)",
                      asMETHODPR(http_score, operator=, (const http_score&), http_score&)}});

    // The password and login functions bind directly; the two initialise functions go through the
    // wrappers above so that the handle's reference is given back.
    const ScriptFunction functions[] = {
        {"string encrypt_password(const string &in)", asFUNCTION(encrypt_password)},
        {"string decrypt_password(const string &in)", asFUNCTION(decrypt_password)},
        {"void guest_login()", asFUNCTION(guest_login)},
        {"void complete_vorne_login()", asFUNCTION(complete_vorne_login)},
        {"void initialise_login_request(qo_http_request@, const string &in, const string &in)",
         asFUNCTION(InitialiseLoginRequest)},
        {"void initialise_register_request(qo_http_request@, const string &in, const string &in, const "
         "string &in)",
         asFUNCTION(InitialiseRegisterRequest)},
    };
    RegisterGlobalFunctions(engine, functions);
}
