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
// clang-format on

namespace tessaro::plataforma {

namespace {

// Held until the process ends; the system frees both with it. The mutex is the lock; the
// event is what a second copy sets to have the card show itself.
HANDLE candado = nullptr;
HANDLE llamada = nullptr;

// How long a knock looks for the card's event, in milliseconds: the card makes it just after
// it takes the lock.
constexpr ULONGLONG ESPERA_LLAMADA = 500;
// A command's output kept at most, in bytes.
constexpr std::size_t TOPE_SALIDA = 64 * 1024;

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

// Machine-wide, as the lock was when it was a loopback port: a copy of another user ends
// the same way.
std::wstring global(const std::string& nombre, const wchar_t* que = L"") {
    return L"Global\\" + ancho(nombre) + que;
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

Candado tomar_candado(const std::string& nombre) {
    // Only the access the lock needs: another user's mutex grants us none, and says so.
    HANDLE m = CreateMutexExW(nullptr, global(nombre).c_str(), 0, SYNCHRONIZE);
    if (!m)
        return GetLastError() == ERROR_ACCESS_DENIED ? Candado::en_uso : Candado::fallido;
    // A mutex whose holder ended without letting it go, killed say, comes abandoned: ours.
    const DWORD r = WaitForSingleObject(m, 0);
    if (r != WAIT_OBJECT_0 && r != WAIT_ABANDONED) {
        CloseHandle(m);
        return r == WAIT_TIMEOUT ? Candado::en_uso : Candado::fallido;
    }
    candado = m;
    // Held even without it: the knock is a convenience, the lock is not.
    llamada = CreateEventExW(nullptr, global(nombre, L"-llamada").c_str(),
                             CREATE_EVENT_MANUAL_RESET, SYNCHRONIZE | EVENT_MODIFY_STATE);
    return Candado::tomado;
}

std::intptr_t aviso_candado() {
    return llamada ? reinterpret_cast<std::intptr_t>(llamada) : -1;
}

bool atender_candado() {
    if (!llamada || WaitForSingleObject(llamada, 0) != WAIT_OBJECT_0)
        return false;
    ResetEvent(llamada);
    return true;
}

bool llamar_candado(const std::string& nombre) {
    // Only the process that the user's shortcut started may pass the foreground on.
    AllowSetForegroundWindow(ASFW_ANY);
    const std::wstring evento = global(nombre, L"-llamada");
    const ULONGLONG hasta = GetTickCount64() + ESPERA_LLAMADA;
    for (;;) {
        if (HANDLE e = OpenEventW(EVENT_MODIFY_STATE, FALSE, evento.c_str())) {
            SetEvent(e);
            CloseHandle(e);
            return true;
        }
        // Another user's card, in a session of its own: nothing of ours to bring forward.
        if (GetLastError() == ERROR_ACCESS_DENIED)
            return true;
        if (GetTickCount64() >= hasta)
            return false;
        Sleep(20);
    }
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
