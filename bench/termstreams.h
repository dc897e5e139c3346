// The streams of remote output the terminal benchmark draws, generated
// (deterministically) rather than stored:
//   bbs:     what a BBS sends under ANSI: lines of text with colour changes
//            every few words, rows of code-page-437 blocks and box lines on
//            coloured backgrounds, cursor positioning with short labels, line
//            erases, now and then a clear, scrolling by CR LF;
//   unix:    a full-screen program under VT100: a status line, a scroll
//            region in which lines scroll and are inserted and deleted,
//            reverse index at the top, renditions, erases to the line end;
//   listing: long listings that scroll, with a form and a status line now
//            and then (the older mix, mostly scrolling).
#pragma once

#include <cstddef>
#include <string>

namespace termstreams {

std::string bbs(std::size_t n);
std::string unix_screen(std::size_t n);
std::string listing(std::size_t n);

}  // namespace termstreams
