/*
 * Shows a text warning that ESC leaves, then plays the scenes one after another in a fixed order,
 * each announced through EnterScene. The scenes share one set of global variables, cleared once at
 * the start and not between scenes, so what one leaves behind reaches the next. Graphics mode
 * begins only once the warning has been answered.
 */
#include "loader/Loader.h"

#include "adlib/Adlib.h"
#include "graphics/Screen.h"
#include "loader/globals/Globals.h"
#include "runtime/dos/Bios.h"
#include "runtime/dos/Crt.h"
#include "runtime/dos/System.h"
#include "scenes/gameover.h"
#include "scenes/orbitdots.h"
#include "scenes/ponggame.h"
#include "scenes/showcredits.h"
#include "scenes/snakeintro.h"
#include "scenes/textbreakout.h"

namespace show {

void warning() {
    Write("If you're in some kind of windowed environment (i.e. not DOS), i strongly");
    WriteLn();
    Write("suggest you boot up in DOS mode. I don't mean open up a DOS window, i mean");
    WriteLn();
    Write("the real thing. Anyway, if you're in genuine DOS(tm), hit any key but ESC.");
    WriteLn();
    Write("Otherwise, hit ESC to exit. The things we coders have to do when we don't");
    WriteLn();
    Write("have detection routines... :)");
    WriteLn();
    while (!KeyPressed()) {
    }
    w = ReadKey();
    // 27 is ESC; any other key goes on to the show.
    if (w == 27) Halt(0);
}

void runLoader() {
    // Has to precede the scenes, since some count on starting from zeros.
    clearGlobals();
    InitAdlibModule();
    EnterScene(rt::Scene::Warning);
    warning();
    EnterScene(rt::Scene::Snake);
    initgraphics();
    snakeintro();
    EnterScene(rt::Scene::Pong);
    ponggame();
    EnterScene(rt::Scene::Gameover);
    gameover();
    EnterScene(rt::Scene::Orbit);
    orbitdots();
    EnterScene(rt::Scene::Credits);
    showcredits();
    EnterScene(rt::Scene::Breakout);
    textbreakout();
    while (KeyPressed()) ReadKey();
    GotoXY(1, 9);
    SetCursorShape(0x0607);
}

}  // namespace show
