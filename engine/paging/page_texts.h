// The page, media and hyperlink texts of a message for screen devices
// (media players, browser signs, ticker and Lumicaster displays): at the
// start of the message formatting the message's media kind decides what such
// a device receives — a URL, a media path, the content of a media file or a
// short command word — in the media text, and a page URL that travels
// with the message in the hyperlink buffer. Some kinds have their page made
// by a program of the server installation first. After the text walk the
// clock page's "auto" values are filled from the message.
//
// The programs get their values as argument vectors; an output file is
// opened by the spawner; the message text inside the page's SPAN is
// HTML-escaped.
//
// Threads: the thread that runs the engine: the banner thread in tgsign, the
// thread of tgserver-engine on the server. The hyperlink and the page numbers
// are process-wide plain globals without a lock.
#pragma once

// The formatting hook (the formatting's default): stage 0 before the text
// walk, 1 after it.
void banner_page_texts(int stage);

// The media text of the message (SIGN_TEXT_SIZE bytes with the NUL): what a
// media player, a Lumicaster display or a browser sign is handed.
char* banner_media_text();

// The hyperlink buffer (1000 bytes) written for the survey and
// social-distance kinds.
char* banner_hyperlink_buffer();

// Deletes the file and answers 1 as soon as it exists with a size above 0;
// else sleeps 200 ms and looks again until the seconds have passed, then
// deletes it and answers 0.
int BannerWaitForFile(const char* path, int seconds);

// The page counters back to 0 (tests; the engine starts with them at 0).
void banner_page_texts_reset();
