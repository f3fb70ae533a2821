// graph.h - the graphics surface: one 16-colour screen with the calls of a classic PC
// graphics interface.
//
// The screen is a buffer of palette indices 0..15 owned by this module. Every drawing call
// writes that buffer; getpixel reads it back, never the window, so a program behaves the same
// on every back end. A back end (a real window, or headless) only turns the indices into
// colours when it presents them.
//
// Who calls it: the demonstration driver (layout, figure, main sequence) and the fill engine's
// pixel access. Call configureScreen (screen_config.h) once, then initgraph; everything else
// needs graphics open.
//
// Conventions of the interface kept here:
//   - after setviewport every point is relative to the viewport's corner; with clipping on,
//     drawing changes only pixels inside it. getpixel is never clipped; outside the screen it
//     answers 0 (black), and putpixel there does nothing.
//   - at thickness 3 a line is the 1-pixel line plus copies shifted one pixel up and down
//     (|dx| >= |dy|) or left and right (otherwise). Arcs are 3 pixels thick the same way.
//   - text is code page 437 bytes in an 8x8 font at size 1.
//   - calling a drawing operation while graphics is not open writes
//     "BGI Error: Graphics not initialized (use InitGraph)" and ends the program with code 1.
#pragma once

#include <cstdint>

// Driver and error codes as the classic interface has them.
constexpr int DETECT = 0;
constexpr int grOk = 0;
constexpr int grNoInitGraph = -1;
constexpr int grNotDetected = -2;

// Opens the screen. driver DETECT picks the configured back end; mode is set to 0. The
// directory names where the old drivers lived; nothing is loaded from it here. On failure a
// line naming the reason goes to stderr, graphics stays closed and graphresult tells.
void initgraph(int& driver, int& mode, const char* driverDirectory);
int graphresult();
void closegraph();  // writes the screenshot, if asked for, and closes the window

void setbkcolor(int colour);
void cleardevice();  // clears the whole screen to the background colour, position (0, 0)
int getmaxx();
int getmaxy();

void setcolor(int colour);
int getcolor();

struct LineSettingsType {
    int linestyle;
    unsigned upattern;
    int thickness;
};
void setlinestyle(int linestyle, unsigned upattern, int thickness);  // thickness 1 or 3
void getlinesettings(LineSettingsType& settings);

void setviewport(int x1, int y1, int x2, int y2, int clip);
struct ViewPortType {
    int left, top, right, bottom;  // absolute screen corners, inclusive
    int clip;
};
void getviewsettings(ViewPortType& viewport);

void putpixel(int x, int y, int colour);
unsigned getpixel(int x, int y);

void moveto(int x, int y);
int getx();
int gety();
void line(int x1, int y1, int x2, int y2);  // leaves the current position unchanged
void lineto(int x, int y);
void linerel(int dx, int dy);
void rectangle(int left, int top, int right, int bottom);  // four lines
// Arc from startAngle to endAngle (degrees, counter-clockwise, 0 = +x, 90 = up); the point
// at angle a is (x + xRadius*cos a, y - yRadius*sin a).
void ellipse(int x, int y, int startAngle, int endAngle, int xRadius, int yRadius);

constexpr int LEFT_TEXT = 0, CENTER_TEXT = 1, RIGHT_TEXT = 2;
constexpr int BOTTOM_TEXT = 0, TOP_TEXT = 2;
void settextjustify(int horizontal, int vertical);
int textheight(const char* text);
int textwidth(const char* text);
void outtextxy(int x, int y, const char* text);  // code page 437 bytes
