// The suite's own desktop: an X server with openbox on it, made before Qt connects to it, so
// that the cards, xdotool and the screenshots of each test meet that window manager there and
// no other suite's windows. Listing the tests needs no desktop.

#include <QApplication>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A child that ends with the test program, however it ends; its standard output to `salida`.
pid_t lanzar_atado(std::vector<std::string> args, int salida) {
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    dup2(salida, STDOUT_FILENO);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

void terminar(pid_t pid) {
    kill(pid, SIGTERM);
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

class Escritorio {
public:
    Escritorio() {
        int tubo[2];
        if (pipe(tubo) != 0)
            throw std::runtime_error("pipe");
        x_ = lanzar_atado(
            {"Xvfb", "-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"},
            tubo[1]);
        close(tubo[1]);
        std::string numero;
        char c = 0;
        while (read(tubo[0], &c, 1) == 1 && c != '\n')
            numero += c;
        close(tubo[0]);
        if (numero.empty())
            throw std::runtime_error("Xvfb did not start");
        setenv("DISPLAY", (":" + numero).c_str(), 1);
        const int nulo = open("/dev/null", O_WRONLY | O_CLOEXEC);
        wm_ = lanzar_atado({"openbox", "--sm-disable"}, nulo);
        close(nulo);
        // Ready once it says it activates windows on request.
        for (int i = 0; i < 100 && !listo(); ++i)
            std::this_thread::sleep_for(100ms);
        if (!listo())
            throw std::runtime_error("openbox did not start");
    }
    ~Escritorio() {
        terminar(wm_);
        terminar(x_);
    }

private:
    static bool listo() {
        return std::system("xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_ACTIVE_WINDOW") ==
               0;
    }
    pid_t x_ = -1;
    pid_t wm_ = -1;
};

} // namespace

int main(int argc, char** argv) {
    bool listar = false;
    for (int i = 1; i < argc; ++i)
        listar = listar || std::string_view(argv[i]) == "--gtest_list_tests";
    std::optional<Escritorio> escritorio;
    if (!listar)
        escritorio.emplace();
    // The test program and the cards it starts: X11 clients of that server.
    setenv("QT_QPA_PLATFORM", listar ? "offscreen" : "xcb", 1);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
