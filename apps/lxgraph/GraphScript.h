// The graph runner's description language, one statement per line or
// separated by ';' (words may be quoted with "..."):
//     filter ALIAS CLASS          CLASS: "{CLSID}" or a registered filter name
//     set ALIAS OPTION ARGS...    an option of the extension table
//     connect ALIAS[.PIN] ALIAS[.PIN]   without a pin: the first free output / input
//     render ALIAS[.PIN]          without a pin: every free output
// Lines starting with '#' are comments.
#pragma once
#include <string>
#include <vector>

struct GraphStatement {
    int line = 0;
    std::vector<std::string> words;
};

// Splits the text; false with a message for an unterminated quote.
bool ParseGraphScript(const std::string& text, std::vector<GraphStatement>* out, std::string* error);
