/*
 * Splits script text into statements of words in one pass over the characters, tracking whether it
 * is inside a word, a quote or a comment. Statements end at ';' or a newline, empty ones are
 * dropped, and each keeps the line where it began so errors can name it.
 */
#include "GraphScript.h"

bool ParseGraphScript(const std::string& text, std::vector<GraphStatement>* out, std::string* error) {
    out->clear();
    GraphStatement current;
    int line = 1;
    std::string word;
    bool inWord = false, quoted = false, comment = false;
    auto endWord = [&] {
        if (inWord) current.words.push_back(word);
        word.clear();
        inWord = false;
    };
    auto endStatement = [&] {
        endWord();
        if (!current.words.empty()) out->push_back(current);
        current = GraphStatement{};
        current.line = line;
    };
    current.line = line;
    for (char c : text) {
        if (comment) {
            if (c == '\n') {
                comment = false;
                endStatement();
                ++line;
                // endStatement stamped the new statement with the old line number, so it is
                // restamped here after the increment.
                current.line = line;
            }
            continue;
        }
        if (quoted) {
            if (c == '"') quoted = false;
            else if (c == '\n') {
                *error = "line " + std::to_string(line) + ": unterminated quote";
                return false;
            } else word += c;
            continue;
        }
        if (c == '"') {
            quoted = true;
            // Setting inWord makes "" an empty word, and a quote joins the text around it, so ab"c
            // d"e is the single word abc de.
            inWord = true;
        } else if (c == '#' && !inWord && current.words.empty()) {
            comment = true;
        } else if (c == ';') {
            endStatement();
        } else if (c == '\n') {
            endStatement();
            ++line;
            current.line = line;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            endWord();
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quoted) {
        *error = "line " + std::to_string(line) + ": unterminated quote";
        return false;
    }
    endStatement();
    return true;
}
