#include "platform/linea_windows.h"

#include <gtest/gtest.h>

namespace {

using tessaro::plataforma::citar_argumento;
using tessaro::plataforma::linea_windows;

TEST(CitarArgumento, ComoLoLeeElRuntimeDeC) {
    const std::pair<const char*, const char*> casos[] = {
        {"test", R"("test")"},
        {"", R"("")"},
        {"a b", R"("a b")"},
        {R"({"disableAllHooks":true})", R"("{\"disableAllHooks\":true}")"},
        {R"(C:\dir\)", R"("C:\dir\\")"},
        {R"(a\\"b)", R"("a\\\\\"b")"},
        {R"(a\b)", R"("a\b")"},
    };
    for (const auto& [arg, esperado] : casos)
        EXPECT_EQ(citar_argumento(arg), esperado) << arg;
}

TEST(LineaWindows, UnProgramaYUnArchivoDeOrdenes) {
    struct Caso {
        std::vector<std::string> orden;
        bool por_cmd;
        const char* linea;
    };
    const Caso casos[] = {
        {{R"(C:\Users\Ana\.local\bin\claude.exe)", "plugin", "list"},
         false,
         R"("C:\Users\Ana\.local\bin\claude.exe" "plugin" "list")"},
        {{R"(C:\x\claude.exe)", "--tools", "", "--settings", R"({"disableAllHooks":true})"},
         false,
         R"("C:\x\claude.exe" "--tools" "" "--settings" "{\"disableAllHooks\":true}")"},
        // The path in quotes; in the arguments every character that cmd.exe reads as more gets a
        // caret, twice: once for cmd.exe's line, once for the batch file's %*.
        {{R"(C:\Users\Ana & Co\npm\claude.cmd)", "-p", ""},
         true,
         R"(cmd.exe /d /s /c ""C:\Users\Ana & Co\npm\claude.cmd" ^^^"-p^^^" ^^^"^^^"")"},
        {{R"(C:\npm\CLAUDE.CMD)", R"({"a":true})"},
         true,
         R"(cmd.exe /d /s /c ""C:\npm\CLAUDE.CMD" ^^^"{\^^^"a\^^^":true}^^^"")"},
        {{R"(C:\npm\claude.bat)", "a|b"},
         true,
         R"(cmd.exe /d /s /c ""C:\npm\claude.bat" ^^^"a^^^|b^^^"")"},
    };
    for (const auto& c : casos) {
        const auto l = linea_windows(c.orden);
        EXPECT_EQ(l.por_cmd, c.por_cmd) << c.orden[0];
        EXPECT_EQ(l.linea, c.linea) << c.orden[0];
    }
}

} // namespace
