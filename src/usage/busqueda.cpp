#include "usage/busqueda.h"

#include "platform/plataforma.h"
#include "usage/renovacion.h"
#include "usage/texto.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace tessaro {

namespace {

bool absoluta(const std::string& r, bool windows) {
    if (!windows)
        return r.starts_with('/');
    const bool unidad = r.size() >= 3 && std::isalpha(static_cast<unsigned char>(r[0])) &&
                        r[1] == ':' && (r[2] == '\\' || r[2] == '/');
    return unidad || r.starts_with("\\\\");
}

std::vector<std::string> partes(const std::string& path, char separador) {
    std::vector<std::string> r;
    std::size_t i = 0;
    for (std::size_t j; (j = path.find(separador, i)) != std::string::npos; i = j + 1)
        r.push_back(path.substr(i, j - i));
    r.push_back(path.substr(i));
    return r;
}

// Folders given as `a/b` and `a/b/` alike; no value for a folder that is not set.
std::optional<std::string> unir(std::string carpeta, const std::string& resto, bool windows) {
    if (carpeta.empty())
        return {};
    const char barra = windows ? '\\' : '/';
    if (carpeta.back() != barra && carpeta.back() != '/')
        carpeta += barra;
    return carpeta + resto;
}

// "v20.11.1" as a release; none for a folder that is not one.
std::optional<Version> version_de(std::string_view nombre) {
    if (nombre.starts_with('v'))
        nombre.remove_prefix(1);
    return leer_version(nombre);
}

// The newest node first, as nvm's own default would be; a folder that is no version last.
std::vector<std::string> por_version(std::vector<std::string> nombres) {
    std::sort(nombres.begin(), nombres.end());
    std::stable_sort(nombres.begin(), nombres.end(),
                     [](const auto& a, const auto& b) { return version_de(a) > version_de(b); });
    return nombres;
}

const char* const NVM = ".nvm/versions/node";

} // namespace

std::vector<std::string> candidatos(const Lugares& l) {
    const bool w = l.windows;
    std::vector<std::string> r;
    auto poner = [&](const std::string& carpeta, const std::string& resto) {
        if (auto c = unir(carpeta, resto, w); c && absoluta(*c, w))
            r.push_back(*c);
    };
    for (std::string carpeta : partes(l.path, w ? ';' : ':')) {
        // Windows lets a folder with a separator in its name stand in quotes.
        if (w && carpeta.size() >= 2 && carpeta.front() == '"' && carpeta.back() == '"')
            carpeta = carpeta.substr(1, carpeta.size() - 2);
        if (w) {
            poner(carpeta, "claude.exe");
            poner(carpeta, "claude.cmd");
        } else {
            poner(carpeta, "claude");
        }
    }
    if (w) {
        poner(l.casa, ".local\\bin\\claude.exe");
        poner(l.prefijo_npm, "claude.cmd");
        poner(l.appdata, "npm\\claude.cmd");
        poner(l.localappdata, "Microsoft\\WinGet\\Links\\claude.exe");
    } else {
        poner(l.casa, ".local/bin/claude");
        // npm's own global folder is known only to npm; these are where it mostly is.
        poner(l.prefijo_npm, "bin/claude");
        poner(l.casa, ".npm-global/bin/claude");
        for (const std::string& version : por_version(l.nvm))
            poner(l.casa, std::string(NVM) + "/" + version + "/bin/claude");
        poner("/usr/local", "bin/claude");
        poner(l.casa, ".claude/local/claude");
    }
    return r;
}

Lugares lugares_de_aqui() {
    Lugares l;
#ifdef _WIN32
    l.windows = true;
    l.appdata = plataforma::variable_entorno("APPDATA");
    l.localappdata = plataforma::variable_entorno("LOCALAPPDATA");
#endif
    l.path = plataforma::variable_entorno("PATH");
    l.casa = plataforma::carpeta_personal();
    l.prefijo_npm = plataforma::variable_entorno("npm_config_prefix");
#ifndef _WIN32
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!l.casa.empty())
        for (fs::directory_iterator i(ruta_utf8(l.casa) / NVM, ec), fin; !ec && i != fin;
             i.increment(ec))
            l.nvm.push_back(texto_utf8(i->path().filename()));
#endif
    return l;
}

std::optional<std::string> buscar_claude(const Lugares& l) {
    for (const std::string& c : candidatos(l))
        if (plataforma::es_programa(c))
            return c;
    return {};
}

std::string path_para(const std::string& claude, const Lugares& l) {
    const char separador = l.windows ? ';' : ':';
    const auto barra = claude.find_last_of(l.windows ? "\\/" : "/");
    if (barra == std::string::npos)
        return l.path;
    const std::string carpeta = barra == 0 ? "/" : claude.substr(0, barra);
    for (const std::string& entrada : partes(l.path, separador))
        if (entrada == carpeta || entrada == claude.substr(0, barra + 1))
            return l.path;
    return l.path.empty() ? carpeta : carpeta + separador + l.path;
}

} // namespace tessaro
