#include "platform/linea_windows.h"
#include "platform/plataforma.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <cwctype>
#include <string_view>
#include <vector>

// The Windows headers need this order.
// clang-format off
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <shlobj.h>
#include <windows.h>
#include <winsock2.h>
// clang-format on

namespace tessaro::plataforma {

namespace {

// Held until the process ends; the system frees the port with it.
SOCKET candado = INVALID_SOCKET;

// Knocks waiting at most, and taken at once; a knock waits this long in milliseconds.
constexpr int COLA = 8;
constexpr long ESPERA_LLAMADA = 500;
// A command's output kept at most, in bytes.
constexpr std::size_t TOPE_SALIDA = 64 * 1024;

sockaddr_in bucle_local(std::uint16_t puerto) {
    sockaddr_in dir{};
    dir.sin_family = AF_INET;
    dir.sin_port = htons(puerto);
    dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return dir;
}

// Never inherited, and never blocking: a knock that is not there must not hold the card.
SOCKET nuevo_socket() {
    SOCKET s =
        WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    u_long sin_bloqueo = 1;
    if (s != INVALID_SOCKET)
        ioctlsocket(s, FIONBIO, &sin_bloqueo);
    return s;
}

// A reset, not an orderly close: that would leave the lock's port in TIME_WAIT on our side,
// and no new copy could bind it for a while after this one ends.
void colgar(SOCKET c) {
    const linger corte{1, 0};
    setsockopt(c, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&corte), sizeof corte);
    closesocket(c);
}

// Closes the handle when the scope ends.
struct Asa {
    HANDLE h = nullptr;
    Asa(HANDLE h) : h(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    Asa(const Asa&) = delete;
    ~Asa() {
        if (h)
            CloseHandle(h);
    }
};

std::wstring ancho(const std::string& s) {
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

std::string utf8(const std::wstring& w) {
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                        nullptr);
    return s;
}

// The shell by its full path, so that no cmd.exe in the working folder is picked instead.
std::wstring ruta_cmd() {
    wchar_t sistema[MAX_PATH];
    UINT n = GetSystemDirectoryW(sistema, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return {};
    return std::wstring(sistema, n) + L"\\cmd.exe";
}

bool mismo_nombre(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Ours, less what `mas` sets (names in any case), then `mas`: a block of NUL-ended entries
// and one NUL more. The hidden entries of the drives' folders ("=C:=C:\\") keep their place.
std::wstring entorno(const std::vector<Variable>& mas) {
    std::wstring bloque;
    if (wchar_t* propio = GetEnvironmentStringsW()) {
        for (const wchar_t* v = propio; *v; v += wcslen(v) + 1) {
            const std::wstring_view par(v);
            const auto nombre = par.substr(0, par.find(L'=', 1));
            if (std::none_of(mas.begin(), mas.end(), [&](const Variable& m) {
                    return mismo_nombre(ancho(m.nombre), nombre);
                }))
                bloque.append(par).push_back(L'\0');
        }
        FreeEnvironmentStringsW(propio);
    }
    for (const Variable& m : mas)
        bloque.append(ancho(m.nombre + "=" + m.valor)).push_back(L'\0');
    bloque.push_back(L'\0');
    return bloque;
}

// Started suspended, so that it is inside the job before it can start anything itself.
// Only the handles listed are inherited, whatever else of ours is inheritable. The output goes
// to `salida`, or with the errors to the null device.
bool lanzar(const std::vector<std::string>& orden, const std::vector<Variable>& mas, HANDLE nulo,
            HANDLE salida, PROCESS_INFORMATION& pi) {
    HANDLE lista[] = {nulo, salida};
    const SIZE_T cuantos = salida ? 2 : 1;
    SIZE_T tam = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &tam);
    std::vector<char> memoria(tam);
    auto atributos = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(memoria.data());
    if (!InitializeProcThreadAttributeList(atributos, 1, 0, &tam))
        return false;
    // Without the list the child would inherit every inheritable handle of ours.
    if (!UpdateProcThreadAttribute(atributos, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, lista,
                                   cuantos * sizeof(HANDLE), nullptr, nullptr)) {
        DeleteProcThreadAttributeList(atributos);
        return false;
    }
    STARTUPINFOEXW si{};
    si.StartupInfo.cb = sizeof si;
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    si.StartupInfo.hStdInput = nulo;
    si.StartupInfo.hStdOutput = salida ? salida : nulo;
    si.StartupInfo.hStdError = nulo;
    si.lpAttributeList = atributos;
    const LineaWindows l = linea_windows(orden);
    std::wstring linea = ancho(l.linea);
    // The shell by its full path; a program by its own, never looked for elsewhere.
    std::wstring programa = l.por_cmd ? ruta_cmd() : ancho(orden.empty() ? "" : orden[0]);
    std::wstring variables = entorno(mas);
    BOOL ok = !programa.empty() &&
              CreateProcessW(programa.c_str(), linea.data(), nullptr, nullptr, TRUE,
                             CREATE_NO_WINDOW | CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT |
                                 CREATE_UNICODE_ENVIRONMENT,
                             variables.data(), nullptr, &si.StartupInfo, &pi);
    DeleteProcThreadAttributeList(atributos);
    return ok;
}

// Takes what is in the pipe; past the cap it is read and dropped, so that the command never
// waits on a full pipe.
void leer(HANDLE tubo, std::string& texto) {
    DWORD hay = 0;
    char trozo[4096];
    while (PeekNamedPipe(tubo, nullptr, 0, nullptr, &hay, nullptr) && hay > 0) {
        DWORD n = 0;
        if (!ReadFile(tubo, trozo, std::min<DWORD>(hay, sizeof trozo), &n, nullptr) || n == 0)
            return;
        texto.append(trozo,
                     std::min<std::size_t>(n, TOPE_SALIDA - std::min(TOPE_SALIDA, texto.size())));
    }
}

// Waits for the process, draining its output meanwhile when it is wanted.
bool esperar(HANDLE proceso, DWORD espera, HANDLE tubo, std::string* salida) {
    if (!salida)
        return WaitForSingleObject(proceso, espera) == WAIT_OBJECT_0;
    const ULONGLONG hasta = GetTickCount64() + espera;
    for (;;) {
        leer(tubo, *salida);
        const ULONGLONG ahora = GetTickCount64();
        const DWORD paso =
            ahora >= hasta ? 0 : static_cast<DWORD>(std::min<ULONGLONG>(hasta - ahora, 50));
        if (WaitForSingleObject(proceso, paso) == WAIT_OBJECT_0) {
            leer(tubo, *salida);
            return true;
        }
        if (paso == 0)
            return false;
    }
}

// A job holds the whole tree, the command's later children included, so that a time-out can
// end all of it. No kill on close: a renewal still running when the card ends is left to
// finish, as on POSIX, rather than cut off while it may be rewriting the credentials file.
HANDLE nuevo_trabajo() {
    return CreateJobObjectW(nullptr, nullptr);
}

} // namespace

void preparar_proceso() {
    // The C runtime keeps a copy of the environment of its own, which getenv reads.
    _wputenv(L"SSLKEYLOGFILE=");
    SetEnvironmentVariableW(L"SSLKEYLOGFILE", nullptr);
}

Candado tomar_candado(std::uint16_t puerto) {
    WSADATA datos;
    if (WSAStartup(MAKEWORD(2, 2), &datos) != 0)
        return Candado::fallido;
    SOCKET s = nuevo_socket();
    if (s == INVALID_SOCKET)
        return Candado::fallido;
    const sockaddr_in dir = bucle_local(puerto);
    // A port range reserved by the system (Hyper-V, WSL2, Docker) gives an access error.
    if (bind(s, reinterpret_cast<const sockaddr*>(&dir), sizeof dir) == SOCKET_ERROR) {
        const bool en_uso = WSAGetLastError() == WSAEADDRINUSE;
        closesocket(s);
        return en_uso ? Candado::en_uso : Candado::fallido;
    }
    // Held even if it cannot listen: the knock is a convenience, the lock is not.
    listen(s, COLA);
    candado = s;
    return Candado::tomado;
}

std::intptr_t socket_candado() {
    return candado == INVALID_SOCKET ? -1 : static_cast<std::intptr_t>(candado);
}

bool atender_candado() {
    bool alguna = false;
    for (int i = 0; i < COLA; ++i) {
        SOCKET c = accept(candado, nullptr, nullptr);
        if (c == INVALID_SOCKET)
            break;
        colgar(c);
        alguna = true;
    }
    return alguna;
}

void llamar_candado(std::uint16_t puerto) {
    // Only the process that the user's shortcut started may pass the foreground on.
    AllowSetForegroundWindow(ASFW_ANY);
    WSADATA datos;
    if (WSAStartup(MAKEWORD(2, 2), &datos) != 0)
        return;
    SOCKET s = nuevo_socket();
    if (s == INVALID_SOCKET)
        return;
    const sockaddr_in dir = bucle_local(puerto);
    if (connect(s, reinterpret_cast<const sockaddr*>(&dir), sizeof dir) == SOCKET_ERROR &&
        WSAGetLastError() == WSAEWOULDBLOCK) {
        fd_set listo;
        FD_ZERO(&listo);
        FD_SET(s, &listo);
        timeval espera{0, ESPERA_LLAMADA * 1000};
        select(0, nullptr, &listo, nullptr, &espera);
    }
    closesocket(s);
}

std::optional<int> ejecutar(const std::vector<std::string>& orden, std::chrono::milliseconds limite,
                            const std::vector<Variable>& mas, std::chrono::milliseconds,
                            std::string* salida) {
    SECURITY_ATTRIBUTES heredable{sizeof heredable, nullptr, TRUE};
    // One handle for all three: nothing to read, and the output dropped.
    Asa nulo = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &heredable, OPEN_EXISTING, 0, nullptr);
    HANDLE lectura = nullptr, escritura = nullptr;
    if (salida && !CreatePipe(&lectura, &escritura, &heredable, 0))
        return {};
    Asa tubo = lectura;
    Asa suyo = escritura;
    if (tubo.h)
        SetHandleInformation(tubo.h, HANDLE_FLAG_INHERIT, 0);
    Asa trabajo = nuevo_trabajo();
    PROCESS_INFORMATION pi{};
    if (!nulo.h || !trabajo.h || !lanzar(orden, mas, nulo.h, suyo.h, pi))
        return {};
    Asa proceso = pi.hProcess;
    Asa hilo = pi.hThread;
    if (!AssignProcessToJobObject(trabajo.h, proceso.h)) {
        TerminateProcess(proceso.h, 1);
        return {};
    }
    ResumeThread(hilo.h);
    auto espera = std::clamp<long long>(limite.count(), 0, INFINITE - 1);
    if (!esperar(proceso.h, static_cast<DWORD>(espera), tubo.h, salida)) {
        TerminateJobObject(trabajo.h, 1);
        WaitForSingleObject(proceso.h, INFINITE);
        return {};
    }
    DWORD estado = 1;
    GetExitCodeProcess(proceso.h, &estado);
    return static_cast<int>(estado);
}

bool es_programa(const std::string& ruta) {
    const DWORD atributos =
        ruta.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(ancho(ruta).c_str());
    return atributos != INVALID_FILE_ATTRIBUTES && !(atributos & FILE_ATTRIBUTE_DIRECTORY);
}

// The library's own text comes in the ANSI code page, which is not UTF-8.
std::string texto_error(const std::error_code& ec) {
    if (ec.category() != std::system_category())
        return ec.message();
    wchar_t* w = nullptr;
    DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(ec.value()), 0, reinterpret_cast<LPWSTR>(&w), 0, nullptr);
    std::wstring texto(w ? w : L"", n);
    LocalFree(w);
    while (!texto.empty() && (iswspace(texto.back()) || texto.back() == L'.'))
        texto.pop_back();
    return texto.empty() ? ec.message() : utf8(texto);
}

std::string variable_entorno(const char* nombre) {
    const std::wstring ancho(nombre, nombre + std::strlen(nombre));
    const wchar_t* valor = _wgetenv(ancho.c_str());
    return valor ? utf8(valor) : "";
}

std::string carpeta_personal() {
    PWSTR ruta = nullptr;
    std::string carpeta;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &ruta)))
        carpeta = utf8(ruta);
    CoTaskMemFree(ruta);
    return carpeta;
}

std::string carpeta_programa() {
    std::wstring ruta(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, ruta.data(), static_cast<DWORD>(ruta.size()));
        if (n == 0)
            return {};
        if (n < ruta.size()) {
            ruta.resize(n);
            break;
        }
        ruta.resize(ruta.size() * 2);
    }
    return utf8(ruta.substr(0, ruta.find_last_of(L"\\/")));
}

void devolver_memoria() {
    HeapCompact(GetProcessHeap(), 0);
}

std::chrono::seconds desfase_local(std::chrono::system_clock::time_point momento) {
    const std::time_t t = std::chrono::system_clock::to_time_t(momento);
    std::tm local{};
    if (localtime_s(&local, &t) != 0)
        return std::chrono::seconds(0);
    // The local fields read as if they were UTC, less the moment itself.
    const std::time_t como_utc = _mkgmtime(&local);
    return como_utc == -1 ? std::chrono::seconds(0) : std::chrono::seconds(como_utc - t);
}

} // namespace tessaro::plataforma
