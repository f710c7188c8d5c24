#pragma once

#include <cstdint>

// What the page's script does for the program (web/page/library.js). Times are the page's
// performance.now(), in milliseconds.
extern "C" {
// Returns at the page's first chance once performance.now() reaches deadlineMs, or earlier when
// wakeOnInput and an input event came.
void page_sleep_until(double deadlineMs, int wakeOnInput);
// The next input event, or kPageNoEvent; a key's KeyboardEvent.code goes into code.
int page_next_event(char* code, int capacity, int* modifiers);
// The canvas's size in device pixels.
void page_canvas_size(int* width, int* height);
// Copies the rectangle x, y, w, h of an RGBA picture of width x height to the canvas.
void page_present(const std::uint8_t* rgba, int width, int height, int x, int y, int w, int h);
// The sample being heard and when (performance.now()); 0 while the sound is not running.
int page_audio_clock(double* sample, double* timeMs);
// From a register write to its sound, besides the output's own latency reported by the clock.
double page_audio_lead_ms();
// Register writes for the chip: pairs of (sample, reg << 8 | value); sample < 0: at once, untimed.
void page_audio_post(const double* writes, int count);
void page_audio_setup(int muted, int volumePercent);
// The show starts again elsewhere (a jump): the writes not yet heard are dropped, the chip reset.
void page_audio_restart();
void page_show_state(int paused);
// A jump's first picture is on the canvas.
void page_jump_shown();
// Delay call number n began at show time ms: how the page keeps the show's schedule.
void page_pace(double n, double ms);
// The show is over; code is the program's exit code, message what to show for it.
void page_ended(int code, const char* message);
// Ctrl+F5: a picture to download, RGBA; raw: the display's own size, else 4:3.
void page_save_picture(const std::uint8_t* rgba, int width, int height, int raw);
// The URL's query as options of the command line, each ended by a NUL; the bytes written.
int page_query(char* buffer, int capacity);
}

inline constexpr int kPageNoEvent = 0;
inline constexpr int kPageKeyDown = 1;
inline constexpr int kPageKeyUp = 2;
inline constexpr int kPageFocusLost = 3;
inline constexpr int kPageResized = 4;
inline constexpr int kPageSavePicture = 5;
// The page starts the show again: this run ends at once.
inline constexpr int kPageStop = 6;
// The page went behind another tab or out of sight, or came back.
inline constexpr int kPageHidden = 7;
inline constexpr int kPageShown = 8;

// Modifier bits of a key event.
inline constexpr int kPageShift = 1;
inline constexpr int kPageCtrl = 2;
inline constexpr int kPageAlt = 4;
inline constexpr int kPageCapsLock = 8;
inline constexpr int kPageNumLock = 16;
