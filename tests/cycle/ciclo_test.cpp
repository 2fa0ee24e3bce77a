/*
 * Checks the cycle that queries usage and renews the token, both the state it leaves and the calls
 * it makes, against clock times chosen by the tests. In the table, a row prepares a state, applies
 * one event to a cycle built from it, and compares the result with the same state after the
 * expected changes. The recorder handed to each cycle collects its calls as text, in order, and
 * `sacar` hands them over and starts a new list. The fixture runs longer sequences from
 * `arrancar`, where answers and steps are fed by hand and time moves only when a test moves it.
 * Answers and presses carry no time point, so the cycle takes the time of its last step as the
 * present.
 */
#include "cycle/registro.h"
#include "textos.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace tessaro {
namespace {

using namespace std::chrono_literals;

// Held as std::string so that rows can assign them to the state's optional error and compare them
// with it directly.
const std::string NO_RENOVADO(textos::NO_RENOVADO);
const std::string VENCIDO(textos::TOKEN_VENCIDO);

// One event applied to one state: the state it leaves, and what the card is told to do.
struct Caso {
    // Printed when a row fails, so it says which rule broke.
    const char* nombre;
    // Edits a default state; many rows replace it whole with `esperando` and then change a few
    // fields.
    std::function<void(Estado&)> antes;
    // One call on the cycle: a step, an answer, a press or the end of a renewal.
    std::function<void(Ciclo&)> evento;
    // A field that this leaves alone is thereby expected not to change, because the whole state is
    // compared.
    std::function<void(Estado&)> cambios; // applied to the state before, gives the one after
    // The complete list in the order of the calls. An empty one expects that nothing at all was
    // called.
    Hechos hechos;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Caso.
// Without it a failure would print the struct's bytes.
void PrintTo(const Caso& c, std::ostream* os) {
    *os << c.nombre;
}

// For events that must leave every field as it was.
const auto nada = [](Estado&) {};

// The wall clock at the step under test; the step before came a second earlier.
const Reloj::time_point T0 = std::chrono::sys_days{std::chrono::March / 1 / 2025} + 9h;

// A state at rest after a success, with `cuenta` seconds to go. Its last step lies one second
// before T0, so a tick at T0 is an ordinary step; rows about waking move that time further back.
Estado esperando(int cuenta) {
    Estado e;
    e.usage = documento(2);
    e.ultima_actualizacion = "10:00:00";
    // Must match the rows of the document above: an answer of two rows then brings no "alto" call.
    e._alto_para = 2;
    e.segundos_para_refrescar = cuenta;
    e.ultimo_paso = T0 - 1s;
    return e;
}

// At T0 exactly, so the gap that the cycle sees is set by the row's `ultimo_paso` alone.
const auto paso = [](Ciclo& c) { c.tick(T0); };

// Two automatic renewals have failed, the last one at `renovada`, and the query that followed
// found the token expired; the next query is in flight.
Estado en_vencido(Reloj::time_point renovada) {
    Estado e = esperando(0);
    e.cargando = true;
    // An answer is dated by the last step, so this makes T0 the present for the answer under test.
    e.ultimo_paso = T0;
    e.error = VENCIDO;
    e.error_token = true;
    // The next failure is the fourth, whose back-off is the full 300 s.
    e.fallos = 3;
    // Both renewals in a row are used up, so the slower pace decides about the next one.
    e.auto_intentos = 2;
    e.ultima_renovacion = renovada;
    return e;
}

// Rows that run a step all end in "tick 1000", also when the step queries or finds a renewal under
// way: without that call the steps would stop. Where a step queries, "consultar" comes before the
// redraw, so the card is drawn with the query already in flight.
const Caso CASOS[] = {
    // Timer steps.
    {"the first step finds the first query in flight",
     [](Estado& e) { e.cargando = true; },
     paso,
     [](Estado& e) { e.ultimo_paso = T0; },
     {"redibujar", "tick 1000"}},
    {"a step counts down",
     [](Estado& e) { e = esperando(60); },
     paso,
     [](Estado& e) {
         e.segundos_para_refrescar = 59;
         e.ultimo_paso = T0;
     },
     {"redibujar", "tick 1000"}},
    {"the step that reaches 0 queries",
     [](Estado& e) { e = esperando(1); },
     paso,
     [](Estado& e) {
         // The query starts in the step that takes 1 to 0, not one step later, and the count then
         // rests at 0 until an answer sets it.
         e.segundos_para_refrescar = 0;
         e.cargando = true;
         e.ultimo_paso = T0;
     },
     {"consultar", "redibujar", "tick 1000"}},
    {"no query from the timer while renewing",
     [](Estado& e) {
         e = esperando(1);
         // The count may still run out, but the step leaves the query to the end of the renewal,
         // which starts one itself.
         e.renovando = true;
     },
     paso,
     [](Estado& e) {
         e.segundos_para_refrescar = 0;
         e.ultimo_paso = T0;
     },
     {"redibujar", "tick 1000"}},
    {"a query in flight rests the count at 0",
     [](Estado& e) {
         e = esperando(0);
         // The count must not go below 0 while an answer is awaited, nor start a second query.
         e.cargando = true;
     },
     paso,
     [](Estado& e) { e.ultimo_paso = T0; },
     {"redibujar", "tick 1000"}},

    // Waking: the wall clock far ahead of the last step.
    {"a step 3 h after the last asks at once",
     [](Estado& e) {
         e = esperando(45);
         // The 45 s still on the count are dropped. The time of the wake is kept as well, since it
         // opens the short period in which failures to connect are tried again quickly.
         e.ultimo_paso = T0 - 3h;
     },
     paso,
     [](Estado& e) {
         e.segundos_para_refrescar = 0;
         e.cargando = true;
         e.ultimo_paso = T0;
         e.despertar = T0;
     },
     {"consultar", "redibujar", "tick 1000"}},
    {"a step 4 s after the last is only late",
     [](Estado& e) {
         e = esperando(45);
         // A late step takes off one second whatever the gap: 45 becomes 44, not 41. The next row
         // shows that a gap of 10 s already counts as a wake.
         e.ultimo_paso = T0 - 4s;
     },
     paso,
     [](Estado& e) {
         e.segundos_para_refrescar = 44;
         e.ultimo_paso = T0;
     },
     {"redibujar", "tick 1000"}},
    {"a wake in the middle of a back-off asks at once",
     [](Estado& e) {
         e = esperando(250);
         e.error = "HTTP 500";
         // The wake cuts the wait short but forgives nothing: the error and the three failures
         // stay until an answer comes.
         e.fallos = 3;
         e.ultimo_paso = T0 - 10s;
     },
     paso,
     [](Estado& e) {
         e.segundos_para_refrescar = 0;
         e.cargando = true;
         e.ultimo_paso = T0;
         e.despertar = T0;
     },
     {"consultar", "redibujar", "tick 1000"}},
    {"a wake before the service's wait has passed keeps counting",
     [](Estado& e) {
         e = esperando(140);
         e.error = "Rate limit (429). Espera 1-2 min.";
         e.fallos = 1;
         e.ultimo_paso = T0 - 10s;
         // This wait is a clock time, so the 10 s gap has used up part of it: 130 s are left while
         // the count still says 140. The wake is noted, yet the step only counts down, to 139.
         e.no_antes_de = T0 + 130s;
     },
     paso,
     [](Estado& e) {
         e.segundos_para_refrescar = 139;
         e.ultimo_paso = T0;
         e.despertar = T0;
     },
     {"redibujar", "tick 1000"}},
    {"a wake after the service's wait has passed asks at once",
     [](Estado& e) {
         e = esperando(140);
         e.fallos = 1;
         e.ultimo_paso = T0 - 3h;
         // The wait ended 150 s into the three hours. The old time stays in the state afterwards;
         // it holds nothing back once it has passed.
         e.no_antes_de = T0 - 3h + 150s;
     },
     paso,
     [](Estado& e) {
         e.segundos_para_refrescar = 0;
         e.cargando = true;
         e.ultimo_paso = T0;
         e.despertar = T0;
     },
     {"consultar", "redibujar", "tick 1000"}},
    {"a clock set back is no wake",
     [](Estado& e) {
         e = esperando(45);
         // The gap is minus one hour, which is treated as an ordinary step. The last step then
         // takes the earlier time, so that the following gap is measured from the corrected clock.
         e.ultimo_paso = T0 + 1h;
     },
     paso,
     [](Estado& e) {
         e.segundos_para_refrescar = 44;
         e.ultimo_paso = T0;
     },
     {"redibujar", "tick 1000"}},

    // Failures to connect just after a wake.
    {"a failure to connect soon after a wake is tried again in 10 s, uncounted",
     [](Estado& e) {
         e = esperando(0);
         e.cargando = true;
         e.ultimo_paso = T0;
         // Both limits are tested at their last allowed value: 29 s lies inside the 30 s after the
         // wake, and two quick retries used leave room for a third.
         e.despertar = T0 - 29s;
         e.reintentos_despertar = 2;
     },
     [](Ciclo& c) {
         // The time of day passed with an answer is for the stamp of a success; after this failure
         // the state still says 10:00:00.
         c._on_datos(sin_red(), {9, 0, 0});
     },
     [](Estado& e) {
         e.cargando = false;
         e.error = std::string(textos::SIN_CONEXION);
         e.segundos_para_refrescar = 10;
         // Quick retries have a count of their own. `fallos` stays at 0, so a network that is slow
         // to return after a wake does not lengthen the back-off.
         e.reintentos_despertar = 3;
     },
     {"token reposo", "redibujar"}},
    {"the fourth quick failure waits for the back-off",
     [](Estado& e) {
         e = esperando(0);
         e.cargando = true;
         e.ultimo_paso = T0;
         e.despertar = T0 - 20s;
         // Still well within the 30 s, so the limit of three retries alone sends this failure to
         // the back-off. It is then counted as the first one, hence 120 s.
         e.reintentos_despertar = 3;
     },
     [](Ciclo& c) {
         c._on_datos(sin_red(), {9, 0, 0});
     },
     [](Estado& e) {
         e.cargando = false;
         e.error = std::string(textos::SIN_CONEXION);
         e.segundos_para_refrescar = 120;
         e.fallos = 1;
     },
     {"token reposo", "redibujar"}},
    {"30 s after a wake a failure to connect waits for the back-off",
     [](Estado& e) {
         e = esperando(0);
         e.cargando = true;
         e.ultimo_paso = T0;
         // The end of the period is exclusive: at exactly 30 s the quick retry is no longer
         // offered, even with none used.
         e.despertar = T0 - 30s;
     },
     [](Ciclo& c) {
         c._on_datos(sin_red(), {9, 0, 0});
     },
     [](Estado& e) {
         e.cargando = false;
         e.error = std::string(textos::SIN_CONEXION);
         e.segundos_para_refrescar = 120;
         e.fallos = 1;
     },
     {"token reposo", "redibujar"}},
    {"after a wake other failures wait for the back-off",
     [](Estado& e) {
         e = esperando(0);
         e.cargando = true;
         e.ultimo_paso = T0;
         e.despertar = T0 - 5s;
     },
     [](Ciclo& c) {
         // A status of 500 means that a server was reached, so the retry meant for a missing
         // connection does not apply, only 5 s after the wake.
         c._on_datos(RegistroError{Fallo::http, "", 500}, {9, 0, 0});
     },
     [](Estado& e) {
         e.cargando = false;
         e.error = "HTTP 500";
         e.segundos_para_refrescar = 120;
         e.fallos = 1;
     },
     {"token reposo", "redibujar"}},
    {"a rate limit marks when its wait ends in real time",
     [](Estado& e) {
         e = esperando(0);
         e.cargando = true;
         e.ultimo_paso = T0;
     },
     [](Ciclo& c) {
         // The 150 s asked for exceed the 120 s back-off of a first failure, so they set the
         // count. The message rounds up: 2.5 minutes are announced as 3, never as less than the
         // wait.
         c._on_datos(RegistroError{Fallo::limite, "", 429, 150}, {9, 0, 0});
     },
     [](Estado& e) {
         e.cargando = false;
         e.error = "Rate limit (429). Espera 3 min.";
         e.segundos_para_refrescar = 150;
         e.fallos = 1;
         // Kept as a clock time next to the count, because the count stands still during a sleep
         // and this does not. A later wake compares itself with this time.
         e.no_antes_de = T0 + 150s;
         e.lento_hasta = T0 + 6h;
     },
     {"token reposo", "redibujar"}},
    {"a rate limit's half hour is said as it is",
     [](Estado& e) {
         e = esperando(0);
         e.cargando = true;
         e.ultimo_paso = T0;
     },
     [](Ciclo& c) {
         // An exact number of minutes is not rounded up further: 1800 s are 30 min.
         c._on_datos(RegistroError{Fallo::limite, "", 429, 1800}, {9, 0, 0});
     },
     [](Estado& e) {
         e.cargando = false;
         e.error = "Rate limit (429). Espera 30 min.";
         e.segundos_para_refrescar = 1800;
         e.fallos = 1;
         e.no_antes_de = T0 + 1800s;
         e.lento_hasta = T0 + 6h;
     },
     {"token reposo", "redibujar"}},
    {"a rate limit within the back-off keeps the usual words",
     [](Estado& e) {
         e = esperando(0);
         e.cargando = true;
         e.ultimo_paso = T0;
         e.fallos = 1;
     },
     [](Ciclo& c) {
         // The second failure in a row already waits 240 s, longer than the 200 s asked for. The
         // longer wait wins, the message keeps its general words, and `no_antes_de` follows the
         // 240 s as well.
         c._on_datos(RegistroError{Fallo::limite, "", 429, 200}, {9, 0, 0});
     },
     [](Estado& e) {
         e.cargando = false;
         e.error = std::string(textos::RATE_LIMIT);
         e.segundos_para_refrescar = 240;
         e.fallos = 2;
         e.no_antes_de = T0 + 240s;
         e.lento_hasta = T0 + 6h;
     },
     {"token reposo", "redibujar"}},

    // The interval after a rate limit.
    {"a rate limit without a wait of its own slows the next 6 h",
     [](Estado& e) {
         e = esperando(0);
         e.cargando = true;
         e.ultimo_paso = T0;
     },
     [](Ciclo& c) {
         // With no wait given, `no_antes_de` stays without a value, so a wake may cut these 120 s
         // short. The six slower hours start all the same.
         c._on_datos(RegistroError{Fallo::limite, "", 429}, {9, 0, 0});
     },
     [](Estado& e) {
         e.cargando = false;
         e.error = std::string(textos::RATE_LIMIT);
         e.segundos_para_refrescar = 120;
         e.fallos = 1;
         e.lento_hasta = T0 + 6h;
     },
     {"token reposo", "redibujar"}},
    {"a second rate limit starts the 6 h again",
     [](Estado& e) {
         e = esperando(0);
         e.cargando = true;
         e.ultimo_paso = T0;
         e.lento_hasta = T0 + 1h;
     },
     [](Ciclo& c) {
         c._on_datos(RegistroError{Fallo::limite, "", 429}, {9, 0, 0});
     },
     [](Estado& e) {
         e.cargando = false;
         e.error = std::string(textos::RATE_LIMIT);
         e.segundos_para_refrescar = 120;
         e.fallos = 1;
         // Counted from the latest rate limit and not added to the hour that was left.
         e.lento_hasta = T0 + 6h;
     },
     {"token reposo", "redibujar"}},
    {"a success within the 6 h waits 300 s",
     [](Estado& e) {
         e = esperando(0);
         e.cargando = true;
         e.ultimo_paso = T0;
         // One second of the slow period is left, which is enough for the long interval after a
         // success.
         e.lento_hasta = T0 + 1s;
         e.error = std::string(textos::RATE_LIMIT);
         e.fallos = 1;
     },
     [](Ciclo& c) {
         c._on_datos(documento(2), {9, 0, 0});
     },
     [](Estado& e) {
         e.cargando = false;
         e.error.reset();
         e.fallos = 0;
         e.ultima_actualizacion = "09:00:00";
         e.segundos_para_refrescar = 300;
     },
     {"token reposo", "redibujar"}},
    {"a success 6 h after the last rate limit waits 60 s again",
     [](Estado& e) {
         e = esperando(0);
         e.cargando = true;
         e.ultimo_paso = T0;
         // The end is exclusive: a period that ends right now is over. The success goes back to 60
         // s and clears the mark.
         e.lento_hasta = T0;
     },
     [](Ciclo& c) {
         c._on_datos(documento(2), {9, 0, 0});
     },
     [](Estado& e) {
         e.cargando = false;
         e.ultima_actualizacion = "09:00:00";
         e.segundos_para_refrescar = 60;
         e.lento_hasta.reset();
     },
     {"token reposo", "redibujar"}},
    {"a 429 taken for an expired token renews and does not slow",
     [](Estado& e) {
         e = esperando(0);
         e.cargando = true;
         e.ultimo_paso = T0;
     },
     [](Ciclo& c) {
         // The kind of failure decides, not its status: despite the 429, neither `lento_hasta` nor
         // `no_antes_de` is set.
         c._on_datos(RegistroError{Fallo::token_vencido, "", 429}, {9, 0, 0});
     },
     [](Estado& e) {
         e.cargando = false;
         e.error = VENCIDO;
         // The failure's text stays in `error` while a separate flag has the renewal's note shown
         // in its place.
         e.nota_renovando = true;
         e.fallos = 1;
         e.segundos_para_refrescar = 120;
         e.error_token = true;
         e.auto_intentos = 1;
         e.renovando = true;
         e.ultima_renovacion = T0;
     },
     {"token vencido", "token renovando", "redibujar", "renovar"}},
    {"other failures within the 6 h keep their back-off",
     [](Estado& e) {
         e = esperando(0);
         e.cargando = true;
         e.ultimo_paso = T0;
         // The slow period sets the interval after a success only. A failure here waits its usual
         // 120 s, not 300, and does not extend the period.
         e.lento_hasta = T0 + 1h;
     },
     [](Ciclo& c) {
         c._on_datos(RegistroError{Fallo::http, "", 500}, {9, 0, 0});
     },
     [](Estado& e) {
         e.cargando = false;
         e.error = "HTTP 500";
         e.segundos_para_refrescar = 120;
         e.fallos = 1;
     },
     {"token reposo", "redibujar"}},
    {"a wake within the 6 h asks at once",
     [](Estado& e) {
         e = esperando(200);
         e.ultimo_paso = T0 - 3h;
         // Unlike `no_antes_de`, the slow period does not hold back a wake: the 200 s left on the
         // count are dropped.
         e.lento_hasta = T0 + 2h;
     },
     paso,
     [](Estado& e) {
         e.segundos_para_refrescar = 0;
         e.cargando = true;
         e.ultimo_paso = T0;
         e.despertar = T0;
     },
     {"consultar", "redibujar", "tick 1000"}},

    // Queries started by hand.
    {"a second query waits for the one in flight",
     [](Estado& e) { e.cargando = true; },
     [](Ciclo& c) { c.refrescar(); },
     nada,
     {}},
    {"by hand at 37: at once, the count goes on",
     [](Estado& e) { e = esperando(37); },
     [](Ciclo& c) { c.refrescar(); },
     [](Estado& e) { e.cargando = true; },
     {"consultar"}},
    {"by hand within the 6 h after a rate limit: at once",
     [](Estado& e) {
         e = esperando(250);
         // The slow period spaces out the timer's queries and does not hold back one started by
         // hand. The count of 250 goes on untouched.
         e.lento_hasta = T0 + 1h;
     },
     [](Ciclo& c) { c.refrescar(); },
     [](Estado& e) { e.cargando = true; },
     {"consultar"}},
    {"by hand during a renewal",
     [](Estado& e) {
         e = esperando(0);
         // A renewal holds back the timer but not a press, so a query and a renewal can overlap.
         // The rows on results that arrive during a renewal depend on this.
         e.renovando = true;
     },
     [](Ciclo& c) { c.refrescar(); },
     [](Estado& e) { e.cargando = true; },
     {"consultar"}},

    // Results.
    {"the first success fixes the height and stamps the time",
     [](Estado& e) {
         e.cargando = true;
         e.error = "HTTP 500";
         e.fallos = 3;
         e.auto_intentos = 2;
         e.error_token = true;
     },
     [](Ciclo& c) {
         // Hour, minute and second; the single digits check that the stamp is padded with zeros.
         c._on_datos(documento(3), {21, 5, 7});
     },
     [](Estado& e) {
         // Starting from a fresh state shows that a success wipes every trace of the failures:
         // error, expired mark, failures in a row and automatic renewals.
         e = Estado{};
         e.usage = documento(3);
         e.ultima_actualizacion = "21:05:07";
         e._alto_para = 3;
         e.segundos_para_refrescar = 60;
     },
     {"alto 3", "token reposo", "redibujar"}},
    {"an empty document is a success of two bars",
     [](Estado& e) { e.cargando = true; },
     [](Ciclo& c) {
         // No rows at all still gives the height of two bars, and as the first document it has
         // that height announced.
         c._on_datos(nlohmann::json::object(), {0, 0, 0});
     },
     [](Estado& e) {
         e.cargando = false;
         e.usage = nlohmann::json::object();
         e.ultima_actualizacion = "00:00:00";
         e._alto_para = 2;
         e.segundos_para_refrescar = 60;
     },
     {"alto 2", "token reposo", "redibujar"}},
    {"a later document with more rows makes the card taller",
     [](Estado& e) {
         e = esperando(0);
         e.cargando = true;
     },
     [](Ciclo& c) {
         c._on_datos(documento(4), {9, 0, 0});
     },
     [](Estado& e) {
         e.cargando = false;
         e.usage = documento(4);
         e.ultima_actualizacion = "09:00:00";
         e._alto_para = 4;
         e.segundos_para_refrescar = 60;
     },
     {"alto 4", "token reposo", "redibujar"}},
    {"one with fewer rows makes it shorter again",
     [](Estado& e) {
         e = esperando(0);
         e.usage = documento(4);
         // The height follows the latest document in both directions, so the cycle compares for
         // difference, not for growth.
         e._alto_para = 4;
         e.cargando = true;
     },
     [](Ciclo& c) {
         c._on_datos(documento(2), {9, 0, 0});
     },
     [](Estado& e) {
         e.cargando = false;
         e.usage = documento(2);
         e.ultima_actualizacion = "09:00:00";
         e._alto_para = 2;
         e.segundos_para_refrescar = 60;
     },
     {"alto 2", "token reposo", "redibujar"}},
    {"one with as many rows leaves the height alone",
     [](Estado& e) {
         e = esperando(0);
         // The "alto" call is missing from the expected list: the height is announced only when it
         // changes.
         e.cargando = true;
     },
     [](Ciclo& c) {
         c._on_datos(documento(2), {9, 0, 0});
     },
     [](Estado& e) {
         e.cargando = false;
         e.ultima_actualizacion = "09:00:00";
         e.segundos_para_refrescar = 60;
     },
     {"token reposo", "redibujar"}},
    {"a failure keeps the document and its time",
     [](Estado& e) {
         e = esperando(0);
         e.cargando = true;
     },
     [](Ciclo& c) {
         // Old figures stay on show with their own time, 10:00:00, so the stamp tells how old they
         // are.
         c._on_datos(RegistroError{Fallo::http, "", 500}, {9, 0, 0});
     },
     [](Estado& e) {
         e.cargando = false;
         e.error = "HTTP 500";
         e.fallos = 1;
         e.segundos_para_refrescar = 120;
     },
     {"token reposo", "redibujar"}},
    {"an empty message is a failure all the same",
     [](Estado& e) { e.cargando = true; },
     [](Ciclo& c) {
         c._on_datos(RegistroError{Fallo::interno, ""}, {9, 0, 0});
     },
     [](Estado& e) {
         e.cargando = false;
         e.error = "";
         e.fallos = 1;
         e.segundos_para_refrescar = 120;
     },
     {"token reposo", "redibujar"}},
    {"days without network wait 300 and do not overflow",
     [](Estado& e) {
         e.cargando = true;
         // One failure takes the counter to the largest value it can hold. Neither the sum nor the
         // wait derived from it may wrap around; the wait stays at its cap of 300 s.
         e.fallos = std::numeric_limits<std::uint64_t>::max() - 1;
     },
     [](Ciclo& c) {
         c._on_datos(sin_red(), {9, 0, 0});
     },
     [](Estado& e) {
         e.cargando = false;
         e.error = std::string(textos::SIN_CONEXION);
         e.fallos = std::numeric_limits<std::uint64_t>::max();
         e.segundos_para_refrescar = 300;
     },
     {"token reposo", "redibujar"}},
    {"another failure clears the expired mark",
     [](Estado& e) {
         e.cargando = true;
         e.error_token = true;
         // These stay used although the expired mark goes: losing the connection does not prove
         // that the token works, so it earns no new renewals.
         e.auto_intentos = 2;
         e.fallos = 1;
     },
     [](Ciclo& c) {
         c._on_datos(sin_red(), {9, 0, 0});
     },
     [](Estado& e) {
         e.cargando = false;
         e.error_token = false;
         e.error = std::string(textos::SIN_CONEXION);
         e.fallos = 2;
         e.segundos_para_refrescar = 240;
     },
     {"token reposo", "redibujar"}},

    {"a token without the usage scope starts no renewal",
     [](Estado& e) { e.cargando = true; },
     [](Ciclo& c) {
         // The token is valid but lacks a permission, so it is not marked as expired and the
         // back-off alone applies.
         c._on_datos(RegistroError{Fallo::sin_permiso, "", 403}, {9, 0, 0});
     },
     [](Estado& e) {
         e.cargando = false;
         e.error = std::string(textos::SIN_PERMISO);
         e.fallos = 1;
         e.segundos_para_refrescar = 120;
     },
     {"token reposo", "redibujar"}},

    // An expired token.
    {"an expired token starts an automatic renewal",
     [](Estado& e) { e.cargando = true; },
     [](Ciclo& c) {
         // "renovar" comes last, after the token's look and the redraw, so the card already shows
         // the renewal when it is asked for.
         c._on_datos(vencido(), {9, 0, 0});
     },
     [](Estado& e) {
         e.cargando = false;
         e.error = VENCIDO;
         e.nota_renovando = true;
         e.fallos = 1;
         // The back-off is set even though a renewal starts. The end of the renewal sets the count
         // to 0 and queries without waiting for it.
         e.segundos_para_refrescar = 120;
         e.error_token = true;
         e.auto_intentos = 1;
         e.renovando = true;
     },
     {"token vencido", "token renovando", "redibujar", "renovar"}},
    {"no third automatic renewal right after the second",
     [](Estado& e) {
         e.cargando = true;
         e.auto_intentos = 2;
         e.ultimo_paso = T0;
         // The next slow renewal is almost 15 minutes away, so the back-off of 120 s is the
         // shorter wait and stands.
         e.ultima_renovacion = T0 - 1s;
     },
     [](Ciclo& c) {
         c._on_datos(vencido(), {9, 0, 0});
     },
     [](Estado& e) {
         e.cargando = false;
         e.error = VENCIDO;
         e.fallos = 1;
         e.segundos_para_refrescar = 120;
         e.error_token = true;
     },
     {"token vencido", "redibujar"}},

    {"no automatic renewal within a minute of a killed one",
     [](Estado& e) {
         e.cargando = true;
         e.ultimo_paso = T0;
         // One second of the wait is left. The attempt is not counted, and the query comes after
         // the normal back-off of 120 s: a wait is shortened to the moment a renewal falls due
         // only once the two in a row are used up.
         e.renovar_no_antes_de = T0 + 1s;
     },
     [](Ciclo& c) {
         c._on_datos(vencido(), {9, 0, 0});
     },
     [](Estado& e) {
         e.cargando = false;
         e.error = VENCIDO;
         e.fallos = 1;
         e.segundos_para_refrescar = 120;
         e.error_token = true;
     },
     {"token vencido", "redibujar"}},
    {"an automatic renewal once the minute has passed",
     [](Estado& e) {
         e.cargando = true;
         e.ultimo_paso = T0;
         // A wait that ends exactly now no longer holds the renewal back.
         e.renovar_no_antes_de = T0;
     },
     [](Ciclo& c) {
         c._on_datos(vencido(), {9, 0, 0});
     },
     [](Estado& e) {
         e.cargando = false;
         e.error = VENCIDO;
         e.nota_renovando = true;
         e.fallos = 1;
         e.segundos_para_refrescar = 120;
         e.error_token = true;
         e.auto_intentos = 1;
         e.renovando = true;
         e.ultima_renovacion = T0;
     },
     {"token vencido", "token renovando", "redibujar", "renovar"}},
    {"no automatic renewal during one by hand",
     [](Estado& e) {
         // The answer takes the place of the renewal's note, but the renewal itself goes on and
         // the token keeps its renewing look. The expired mark is set now, so that a failed end
         // can show it. No automatic attempt is counted.
         e.cargando = true;
         e.renovando = true;
         e.nota_renovando = true;
     },
     [](Ciclo& c) {
         c._on_datos(vencido(), {9, 0, 0});
     },
     [](Estado& e) {
         e.cargando = false;
         e.nota_renovando = false;
         e.error = VENCIDO;
         e.fallos = 1;
         e.segundos_para_refrescar = 120;
         e.error_token = true;
     },
     {"token renovando", "redibujar"}},
    {"figures that arrive during a renewal replace its note",
     [](Estado& e) {
         e.cargando = true;
         // The renewal is still running after this answer: just its note goes, and the token's
         // look stays "token renovando".
         e.renovando = true;
         e.nota_renovando = true;
         e.error = VENCIDO;
         e.fallos = 1;
     },
     [](Ciclo& c) {
         c._on_datos(documento(2), {9, 0, 0});
     },
     [](Estado& e) {
         e.cargando = false;
         e.nota_renovando = false;
         e.usage = documento(2);
         e.error.reset();
         e.fallos = 0;
         e.ultima_actualizacion = "09:00:00";
         e._alto_para = 2;
         e.segundos_para_refrescar = 60;
     },
     {"alto 2", "token renovando", "redibujar"}},

    // Renewals.
    {"a renewal by hand shows at once, its note in the failure's place, its start kept",
     [](Estado& e) {
         // The count of 30 is left running and `auto_intentos` does not change: a press uses up
         // none of the automatic renewals.
         e = esperando(30);
         e.error = VENCIDO;
     },
     [](Ciclo& c) { c.renovar_token(); },
     [](Estado& e) {
         e.renovando = true;
         e.nota_renovando = true;
         // A press brings no time of its own, so the start is dated by the last step, one second
         // before T0. The slower pace is measured from here.
         e.ultima_renovacion = T0 - 1s;
     },
     {"token renovando", "redibujar", "renovar"}},
    {"a press while renewing changes nothing",
     [](Estado& e) {
         e.renovando = true;
         // A text of its own shows that the second press does not overwrite the message either.
         e.error = "otro";
     },
     [](Ciclo& c) { c.renovar_token(); },
     nada,
     {}},
    {"a renewal that succeeds queries at once and does not redraw",
     [](Estado& e) {
         e.renovando = true;
         e.nota_renovando = true;
         e.error = VENCIDO;
         e.error_token = true;
         e.fallos = 2;
         // Stays at 1 after the renewal succeeds. If a success here cleared it, a token that the
         // service keeps refusing would be renewed without end.
         e.auto_intentos = 1;
         e.segundos_para_refrescar = 200;
     },
     [](Ciclo& c) { c._fin_renovar(Renovacion::hecha); },
     [](Estado& e) {
         e.renovando = false;
         e.nota_renovando = false;
         e.error.reset();
         e.error_token = false;
         e.fallos = 0;
         e.segundos_para_refrescar = 0;
         e.cargando = true;
     },
     {"token reposo", "consultar"}},
    {"a renewal that fails keeps the mark and the failures",
     [](Estado& e) {
         e.renovando = true;
         e.error_token = true;
         // The failures are kept, so the back-off goes on growing: if the query started here fails
         // too, it waits 240 s and not 120.
         e.fallos = 1;
         e.segundos_para_refrescar = 90;
     },
     [](Ciclo& c) { c._fin_renovar(Renovacion::fallida); },
     [](Estado& e) {
         e.renovando = false;
         e.error = NO_RENOVADO;
         e.segundos_para_refrescar = 0;
         e.cargando = true;
     },
     {"token vencido", "consultar"}},
    {"a renewal by hand that fails with a valid token keeps the rest look",
     [](Estado& e) {
         // The token was never marked as expired, so the failed renewal returns it to its resting
         // look and only the message tells of the failure.
         e = esperando(40);
         e.renovando = true;
         e.fallos = 1;
     },
     [](Ciclo& c) { c._fin_renovar(Renovacion::fallida); },
     [](Estado& e) {
         e.renovando = false;
         e.error = NO_RENOVADO;
         e.segundos_para_refrescar = 0;
         e.cargando = true;
     },
     {"token reposo", "consultar"}},
    {"a renewal killed at its time-out fails and holds the next automatic one",
     [](Estado& e) {
         e.renovando = true;
         e.error_token = true;
         e.fallos = 1;
         e.ultimo_paso = T0;
     },
     [](Ciclo& c) { c._fin_renovar(Renovacion::cortada); },
     [](Estado& e) {
         e.renovando = false;
         e.error = NO_RENOVADO;
         e.cargando = true;
         // One minute from the last step. It binds automatic renewals; the query that follows at
         // once is not delayed.
         e.renovar_no_antes_de = T0 + 60s;
     },
     {"token vencido", "consultar"}},
    {"a renewal that ends during a query starts no second one",
     [](Estado& e) {
         e.renovando = true;
         // The query already in flight will bring the answer, so only the flag and the token's
         // look change.
         e.cargando = true;
     },
     [](Ciclo& c) { c._fin_renovar(Renovacion::hecha); },
     [](Estado& e) { e.renovando = false; },
     {"token reposo"}},
};

// Makes one test of each row, so a failing row does not hide those after it.
class Tabla : public testing::TestWithParam<Caso> {};

TEST_P(Tabla, UnEventoSobreUnEstado) {
    const Caso& c = GetParam();
    Registro r;
    Estado antes;
    c.antes(antes);
    Ciclo ciclo(r, antes);
    // Set afterwards because the two refer to each other: the cycle is built on the recorder,
    // which must therefore exist first.
    r.ciclo = &ciclo;
    // A copy of the prepared state, so the expectation is a difference from the start and not a
    // state written out in full.
    Estado esperado = antes;
    c.cambios(esperado);
    c.evento(ciclo);
    EXPECT_EQ(ciclo.estado(), esperado);
    EXPECT_EQ(r.sacar(), c.hechos);
}

// GoogleTest numbers these tests by position, so a row inserted in the middle renumbers those
// below it; filters by number then pick other rows.
INSTANTIATE_TEST_SUITE_P(Ciclo, Tabla, testing::ValuesIn(CASOS));

// Past the two renewals in a row, an answer that finds the token expired: whether it brings a
// renewal, else when the query that may bring one comes.
TEST(RitmoLento, CuandoVieneLaSiguienteRenovacion) {
    struct Caso {
        const char* nombre;
        // Age of the last renewal when the answer arrives at T0.
        Reloj::duration desde_la_ultima;
        std::optional<Reloj::duration> despertar; // since the last renewal
        std::optional<Reloj::duration> candado;   // a killed renewal's wait, from now
        bool renueva;
        // Seconds until the next query: the back-off, or less when a renewal falls due sooner.
        int cuenta;
    };
    // A renewal is due 15 min after the last one, or 10 min after it if a wake came in between,
    // and not before a killed one's wait is over. The count is the time left until then, at most
    // the 300 s back-off: 14 min on leaves 60 s, 12 min on leaves 180 s. A renewal that starts
    // leaves the back-off itself.
    const Caso casos[] = {
        {"14 min on: the query comes when one is due", 14min, {}, {}, false, 60},
        {"15 min on: one more", 15min, {}, {}, true, 300},
        {"an hour on: one more", 1h, {}, {}, true, 300},
        {"a wake since brings it to 10 min", 10min, 10min, {}, true, 300},
        {"a wake 9 min on waits for the tenth", 9min, 9min, {}, false, 60},
        {"a wake before it brings nothing forward", 12min, -1s, {}, false, 180},
        {"a killed renewal's minute is waited out too", 1h, {}, 30s, false, 30},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nombre);
        Estado antes = en_vencido(T0 - k.desde_la_ultima);
        // Turned from an offset after the last renewal into a clock time; -1s lands just before
        // that renewal, which has then already taken the wake into account.
        if (k.despertar)
            antes.despertar = T0 - k.desde_la_ultima + *k.despertar;
        if (k.candado)
            antes.renovar_no_antes_de = T0 + *k.candado;
        Registro r;
        Ciclo c(r, antes);
        c._on_datos(vencido(), {9, 0, 0});
        EXPECT_EQ(c.estado().renovando, k.renueva);
        EXPECT_EQ(c.estado().segundos_para_refrescar, k.cuenta);
        // The start moves only when a renewal begins; otherwise the quarter of an hour would begin
        // again with each expired answer.
        EXPECT_EQ(c.estado().ultima_renovacion, k.renueva ? T0 : T0 - k.desde_la_ultima);
        EXPECT_EQ(c.estado().auto_intentos, 2) << "not counted past the two in a row";
        EXPECT_EQ(c.estado().error, VENCIDO);
    }
}

// Nor does the slower pace bring a renewal for a failure that no renewal mends.
TEST(RitmoLento, NadaQueUnaRenovacionNoArregle) {
    for (const RegistroError& fallo :
         {RegistroError{Fallo::sin_token}, RegistroError{Fallo::sin_permiso, "", 403}}) {
        SCOPED_TRACE(mensaje(fallo));
        Registro r;
        // An hour since the last renewal makes the next one long due, so the kind of failure is
        // all that can prevent it.
        Ciclo c(r, en_vencido(T0 - 1h));
        c._on_datos(fallo, {9, 0, 0});
        EXPECT_FALSE(c.estado().renovando);
        EXPECT_FALSE(c.estado().error_token);
        EXPECT_EQ(c.estado().segundos_para_refrescar, 300) << "the back-off";
    }
}

// Sequences that only a run of events shows.
class Secuencia : public testing::Test {
protected:
    // The order of these members matters: the cycle is built on the recorder, and `e` refers to
    // the cycle's live state, so it shows each event without being read again.
    Registro r;
    Ciclo c{r};
    const Estado& e = c.estado();
    Reloj::time_point t = T0;

    void SetUp() override { r.ciclo = &c; }
    // Moves the clock before the tick, so consecutive steps lie one second apart and none is taken
    // for a wake.
    void paso() {
        t += 1s;
        c.tick(t);
    }

    void responder(Resultado res) {
        // An answer makes sense only for a query in flight. A failure here leaves just this
        // helper, so the test goes on without the answer having been given.
        ASSERT_TRUE(e.cargando);
        c._on_datos(std::move(res), {12, 0, 0});
    }
};

TEST_F(Secuencia, LaConstruccionLanzaUnaSolaConsultaYLaCuentaEsperaEnCero) {
    c.arrancar(t);
    for (int i = 0; i < 5; ++i)
        paso();
    // No answer was given, so the first query is still in flight during all five steps.
    const Hechos h = r.sacar();
    EXPECT_EQ(std::count(h.begin(), h.end(), "consultar"), 1);
    EXPECT_EQ(h.front(), "consultar");
    EXPECT_EQ(e.segundos_para_refrescar, 0);
    EXPECT_EQ(e.ultima_actualizacion, "--:--");
}

TEST_F(Secuencia, TrasUnExitoLaSexagesimaPasadaConsulta) {
    c.arrancar(t);
    responder(documento(2));
    // Discards the calls of the start and the answer; the first "consultar" would spoil the count
    // below.
    r.sacar();
    // Takes the count from 60 to 1, the last value that must not query.
    for (int i = 0; i < 59; ++i)
        paso();
    const Hechos h = r.sacar();
    EXPECT_EQ(std::count(h.begin(), h.end(), "consultar"), 0);
    paso();
    EXPECT_EQ(r.sacar().front(), "consultar");
    EXPECT_EQ(e.segundos_para_refrescar, 0);
}

TEST_F(Secuencia, LaEsperaCreceConLosFallosYVuelveA60) {
    c.arrancar(t);
    // The wait doubles from 60 s with each failure: 120, 240, then 480 cut to 300, where it stays.
    for (int esperado : {120, 240, 300, 300}) {
        responder(sin_red());
        EXPECT_EQ(e.segundos_para_refrescar, esperado);
        // Starts the next query without stepping through the wait; a press changes neither the
        // count nor the failures.
        c.refrescar();
    }
    responder(documento(2));
    EXPECT_EQ(e.segundos_para_refrescar, 60);
    c.refrescar();
    responder(sin_red());
    EXPECT_EQ(e.segundos_para_refrescar, 120);
}

TEST_F(Secuencia, DosRenovacionesAutomaticasYNingunaTercera) {
    c.arrancar(t);
    for (int intento = 1; intento <= 2; ++intento) {
        responder(vencido());
        EXPECT_TRUE(e.renovando);
        EXPECT_EQ(e.auto_intentos, intento);
        // Starts the query that the next answer belongs to, and clears the failures in a row.
        c._fin_renovar(Renovacion::hecha);
        EXPECT_EQ(e.auto_intentos, intento) << "a successful renewal is not a successful query";
    }
    r.sacar();
    responder(vencido());
    EXPECT_FALSE(e.renovando);
    // The last renewal cleared the failures, so this is a first one. Its 120 s are shorter than
    // the 15 min until another renewal.
    EXPECT_EQ(e.segundos_para_refrescar, 120);
    EXPECT_EQ(e.error, VENCIDO);
    EXPECT_EQ(r.sacar(), (Hechos{"token vencido", "redibujar"}));

    c.renovar_token();
    EXPECT_EQ(e.auto_intentos, 2) << "a renewal by hand is not counted";
    // A failed renewal queries too, which gives the answer below a query to belong to.
    c._fin_renovar(Renovacion::fallida);
    responder(documento(2));
    EXPECT_EQ(e.auto_intentos, 0);
}

// While the token stays expired and every renewal fails: two in a row, then one every 15
// minutes, one at once after a wake 10 minutes or more after the last, and never two within
// 10 minutes. A success starts the two in a row again.
TEST_F(Secuencia, TrasDosRenovacionesFallidasOtraCadaCuartoDeHora) {
    std::vector<Reloj::duration> renovadas; // since T0
    // Plays the card for `durante`: ends a renewal as failed, answers a query as expired, or takes
    // a step. Only the step moves the clock, so each renewal is noted at the time it started.
    auto correr = [&](Reloj::duration durante) {
        for (const auto fin = t + durante; t < fin;) {
            if (e.renovando) {
                renovadas.push_back(t - T0);
                c._fin_renovar(Renovacion::fallida);
            } else if (e.cargando) {
                responder(vencido());
            } else {
                paso();
            }
        }
    };
    // A single tick after a long gap, which the cycle sees as a wake.
    auto dormir = [&](Reloj::duration durante) {
        t += durante;
        c.tick(t);
    };
    c.arrancar(t);
    correr(50min);
    // Two at once, then one each quarter of an hour. The queries in between find the token expired
    // and bring nothing.
    EXPECT_EQ(renovadas, (std::vector<Reloj::duration>{0min, 0min, 15min, 30min, 45min}));
    EXPECT_EQ(e.error, VENCIDO);

    dormir(8min); // 58 min: 13 since the last
    correr(1min);
    dormir(4min); // 63 min: 5 since the last
    correr(30min);
    // The wake at 58 min comes 13 min after the last renewal, so one starts at once. The wake at
    // 63 comes only 5 min after that, so the next waits for the tenth minute, 68. No wake follows,
    // so 83 is again 15 min later.
    EXPECT_EQ(renovadas,
              (std::vector<Reloj::duration>{0min, 0min, 15min, 30min, 45min, 58min, 68min, 83min}));

    r.sacar();
    c.renovar_token();
    EXPECT_EQ(r.sacar().back(), "renovar") << "TOKEN renews at once, whatever the pace";
    c._fin_renovar(Renovacion::hecha);
    responder(documento(2));
    renovadas.clear();
    const auto exito = t - T0;
    // Steps through the 60 s after the success, up to the query that finds the token expired
    // again.
    while (!e.cargando)
        paso();
    correr(1min);
    EXPECT_EQ(renovadas.size(), 2u) << "a success starts the two in a row again";
    for (auto cuando : renovadas)
        EXPECT_EQ(cuando, exito + 60s);
}

// The CLI's lock outlives a killed renewal by a minute: the expired answer that follows waits
// for its back-off, and the renewal comes with the query after it.
TEST_F(Secuencia, TrasUnaRenovacionCortadaLaSiguienteEsperaAlMenosUnMinuto) {
    c.arrancar(t);
    responder(vencido());
    const Reloj::time_point cortada = t;
    c._fin_renovar(Renovacion::cortada);
    // Arrives at the very moment of the cut, with the whole minute still to wait.
    responder(vencido());
    EXPECT_FALSE(e.renovando);
    EXPECT_EQ(e.auto_intentos, 1);
    // The killed renewal did not clear the failures, so this is the second in a row and waits 240
    // s, well past the minute.
    while (!e.cargando)
        paso();
    responder(vencido());
    EXPECT_TRUE(e.renovando);
    EXPECT_GE(t - cortada, 60s);
    EXPECT_EQ(e.auto_intentos, 2);
}

TEST(Espera, TrasFallosSeguidos) {
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    // 63, 64 and 65 lie around the width of the counter, where a shift by the number of failures
    // would be undefined; the largest value checks the far end. No failures gives the normal 60 s.
    const std::pair<std::uint64_t, int> casos[] = {{0, 60},   {1, 120},  {2, 240},
                                                   {3, 300},  {4, 300},  {63, 300},
                                                   {64, 300}, {65, 300}, {max, 300}};
    for (auto [fallos, segundos] : casos)
        EXPECT_EQ(espera_tras_fallos(fallos), segundos) << fallos;
}

TEST(Espera, UnLimiteConReintentoEsperaLoQuePide) {
    struct Caso {
        RegistroError fallo;
        std::uint64_t fallos;
        int segundos;
    };
    // The wait is the longer of the back-off and the time asked for, with the latter cut to an
    // hour: 30 s after three failures gives 300, and a whole day gives 3600.
    const Caso casos[] = {
        {{Fallo::limite, "", 429, 150}, 1, 150},
        {{Fallo::limite, "", 429, 30}, 1, 120}, // never shorter than the back-off
        {{Fallo::limite, "", 429, 30}, 3, 300},
        {{Fallo::limite, "", 429, 86400}, 1, 3600}, // at most an hour
        {{Fallo::limite, "", 429, std::nullopt}, 2, 240},
        {{Fallo::http, "", 503, 150}, 1, 120}, // only a rate limit asks
    };
    for (const Caso& c : casos)
        EXPECT_EQ(espera_tras(c.fallo, c.fallos), c.segundos)
            << c.fallo.reintentar.value_or(-1) << " after " << c.fallos;
}

TEST_F(Secuencia, TrasUnLimiteConReintentoLaCuentaMuestraLaEsperaYSeConsultaAlFinal) {
    c.arrancar(t);
    responder(RegistroError{Fallo::limite, "", 429, 150});
    EXPECT_EQ(e.segundos_para_refrescar, 150);
    EXPECT_EQ(e.error, "Rate limit (429). Espera 3 min.");
    r.sacar();
    // Leaves one second on the count, so the query must come with the next step and not before.
    for (int i = 0; i < 149; ++i)
        paso();
    EXPECT_FALSE(e.cargando);
    paso();
    EXPECT_TRUE(e.cargando);
}

TEST_F(Secuencia, TrasUnLimiteSeConsultaCadaCincoMinutosDuranteSeisHoras) {
    // Counts the steps up to the next query. The limit of 4000 lies above the longest wait, one
    // hour, so a cycle that never queries fails the test and does not hang it.
    auto pasos_hasta_consulta = [&] {
        int n = 0;
        while (!e.cargando && n < 4000) {
            paso();
            ++n;
        }
        return n;
    };
    c.arrancar(t);
    responder(documento(2));
    EXPECT_EQ(pasos_hasta_consulta(), 60);
    const Reloj::time_point limite = t;
    responder(RegistroError{Fallo::limite, "", 429, 1800});
    EXPECT_EQ(e.error, "Rate limit (429). Espera 30 min.");
    EXPECT_EQ(pasos_hasta_consulta(), 1800);
    std::vector<int> intervalos;
    // Goes ten minutes past the six hours, so that several short intervals follow the long ones.
    while (t < limite + 6h + 10min) {
        responder(documento(2));
        intervalos.push_back(pasos_hasta_consulta());
    }
    // 1800 s, then 300 s at a time until 6 h after the rate limit, and 60 s from then on.
    const auto lentos = std::count(intervalos.begin(), intervalos.end(), 300);
    // (21600 - 1800) / 300 = 66 intervals. The success after the last of them falls exactly on the
    // sixth hour, which no longer counts as slow.
    EXPECT_EQ(lentos, (6 * 3600 - 1800) / 300);
    // Checking from the end of the long intervals onwards also proves the order: no long one may
    // come after a short one.
    EXPECT_TRUE(
        std::all_of(intervalos.begin() + lentos, intervalos.end(), [](int n) { return n == 60; }));
}

} // namespace
} // namespace tessaro
