#include "usage/credenciales.h"

#include "platform/plataforma.h"
#include "usage/texto.h"

#include <cerrno>
#include <fstream>
#include <system_error>

namespace tessaro {

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Where the CLI keeps them: the folder that CLAUDE_CONFIG_DIR names, when it names one, which
// keeps one account's files apart from another's.
std::string ruta_credenciales() {
    if (const std::string config = plataforma::variable_entorno("CLAUDE_CONFIG_DIR");
        !config.empty())
        return texto_utf8(ruta_utf8(config) / ".credentials.json");
    const std::string casa = plataforma::carpeta_personal();
    // Without a home folder there is no file to read, rather than one beside the program.
    if (casa.empty())
        return "";
    return texto_utf8(ruta_utf8(casa) / ".claude" / ".credentials.json");
}

bool falta(const std::error_code& ec) {
    return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
}

FalloLectura fallo(const std::string& que) {
    return {"Credentials: " + que};
}

struct Contenido {
    std::string texto;
};

// The whole file, no token when it or its folder is missing, or why it cannot be read.
std::variant<SinToken, FalloLectura, Contenido> leer_archivo(const std::string& ruta) {
    const fs::path p = ruta_utf8(ruta);
    std::error_code ec;
    const fs::file_status estado = fs::status(p, ec);
    if (falta(ec) || (!ec && !fs::exists(estado)))
        return SinToken{};
    if (ec)
        return fallo(plataforma::texto_error(ec));
    if (fs::is_directory(estado))
        return fallo("is a folder");
    // A pipe or a device could block the query or never end.
    if (!fs::is_regular_file(estado))
        return fallo("not a regular file");
    errno = 0;
    std::ifstream archivo(p, std::ios::binary);
    if (!archivo) {
        const std::error_code causa(errno, std::generic_category());
        if (falta(causa))
            return SinToken{};
        return fallo(errno != 0 ? plataforma::texto_error(causa) : "cannot open");
    }
    // One byte past the cap tells a file at the cap from a longer one.
    std::string texto(TOPE_BYTES + 1, '\0');
    archivo.read(texto.data(), static_cast<std::streamsize>(texto.size()));
    if (archivo.bad())
        return fallo("read error");
    texto.resize(static_cast<std::size_t>(archivo.gcount()));
    if (texto.size() > TOPE_BYTES)
        return fallo(mas_que_el_tope());
    return Contenido{std::move(texto)};
}

std::variant<json, FalloLectura> documento(const std::string& texto) {
    auto doc = leer_json(texto);
    if (auto* fallo_json = std::get_if<std::string>(&doc))
        return fallo(*fallo_json);
    return std::move(std::get<json>(doc));
}

// The stored expiry goes with the nested token only.
std::optional<double> vencimiento(const json& oauth) {
    const auto it = oauth.find("expiresAt");
    if (it == oauth.end() || !it->is_number())
        return std::nullopt;
    return it->get<double>();
}

// The first member of the lookup order that is not empty, or no token when none.
std::variant<SinToken, Token, FalloLectura> ganador(const json& doc) {
    if (!doc.is_object())
        return fallo(std::string("top level is ") + doc.type_name());
    const auto oauth = doc.find("claudeAiOauth");
    if (oauth != doc.end() && !oauth->is_object())
        return fallo(std::string("claudeAiOauth is ") + oauth->type_name());
    const json sin_oauth = json::object();
    const json& anidado = oauth == doc.end() ? sin_oauth : *oauth;
    for (const auto& [donde, nombre] :
         {std::pair{&anidado, "accessToken"}, {&doc, "accessToken"}, {&doc, "access_token"}}) {
        const auto it = donde->find(nombre);
        if (it == donde->end() || vacio(*it))
            continue;
        if (!it->is_string())
            return fallo(std::string(nombre) + " is " + it->type_name());
        return Token{it->get<std::string>(),
                     donde == &anidado ? vencimiento(anidado) : std::nullopt};
    }
    return SinToken{};
}

} // namespace

const std::string CRED_PATH = ruta_credenciales();

LecturaToken leer_token(const std::string& ruta) {
    const auto archivo = leer_archivo(ruta);
    if (std::holds_alternative<SinToken>(archivo))
        return SinToken{};
    if (const auto* f = std::get_if<FalloLectura>(&archivo))
        return *f;
    return extraer_token(std::get<Contenido>(archivo).texto);
}

LecturaToken extraer_token(const std::string& texto) {
    auto doc = documento(texto);
    if (auto* f = std::get_if<FalloLectura>(&doc))
        return *f;
    return std::visit([](auto&& v) { return LecturaToken(std::move(v)); },
                      ganador(std::get<json>(doc)));
}

} // namespace tessaro
