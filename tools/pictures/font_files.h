#pragma once

#include <string>

// Where a typeface of the pictures comes from: its file in the Debian package
// that ships it, and a fontconfig pattern for machines that keep it elsewhere.
struct FontRequest {
    const char* fixedPath;     // the file as the Debian package installs it
    const char* pattern;       // fontconfig pattern, e.g. "Quicksand:bold"
    const char* family;        // the family a fontconfig match must have
    const char* debianPackage; // named in the message when nothing is found
};

// The font file for the request: the fixed path when it exists, else the file
// of a fontconfig match of the same family. Empty when there is none (the
// reason is printed on standard error).
std::string findFontFile(const FontRequest& request);
