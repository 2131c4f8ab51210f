/*
 * Holds the process-wide list of camera commands and reads the options in a command's text. Adding
 * appends under the lock, and taking hands the whole list over and leaves it empty, so a command
 * is taken once. ReadRobotText uses none of this shared state: it splits the text with NextWord
 * and fills in the fields of the command it is given.
 */
#include <algorithm>
#include <exception>
#include <mutex>
#include <string>
#include <utility>

#include "Farrowby/AuxVideoCommandQueue.h"

namespace {
struct Record {
    std::mutex mutex;  // guards commands; any thread
    std::vector<AuxVideoCommand> commands;
};
// Built on first use, so it is ready even for a caller that runs during static initialisation.
Record& Commands() {
    static Record record;
    return record;
}
}  // namespace

void AuxVideoCommandQueue::AddToCommandQueue(const AuxVideoCommand& command) {
    std::lock_guard lock(Commands().mutex);
    Commands().commands.push_back(command);
}

std::vector<AuxVideoCommand> AuxVideoCommandQueue::TakeCommandQueue() {
    std::lock_guard lock(Commands().mutex);
    // Swaps in an empty list under the same lock, so no command added by another thread can be
    // lost between reading and clearing.
    return std::exchange(Commands().commands, {});
}

std::size_t AuxVideoCommandQueue::CommandQueueSize() {
    std::lock_guard lock(Commands().mutex);
    return Commands().commands.size();
}

namespace {
// Next blank-separated word; a word that starts with '"' runs to the closing quote.
bool NextWord(const std::string& text, std::size_t& at, std::string& word) {
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    if (at >= text.size()) return false;
    if (text[at] == '"') {
        const std::size_t close = text.find('"', at + 1);
        // A missing closing quote makes the rest of the text the word. For "Exam cam" quoted at
        // position 0, the closing quote is at 9, the word is the 8 characters between, and reading
        // goes on at 10.
        const std::size_t end = close == std::string::npos ? text.size() : close;
        word = text.substr(at + 1, end - at - 1);
        at = close == std::string::npos ? text.size() : close + 1;
        return true;
    }
    const std::size_t end = std::min(text.find_first_of(" \t", at), text.size());
    word = text.substr(at, end - at);
    at = end;
    return true;
}

// The whole word must be a number: "12" gives 12, but "12x" stops after two characters and gives
// -1, as do words that are not numbers or are too large for an int.
int Number(const std::string& word) {
    try {
        std::size_t used = 0;
        const int value = std::stoi(word, &used);
        return used == word.size() ? value : -1;
    } catch (const std::exception&) {
        return -1;
    }
}
}  // namespace

void ReadRobotText(AuxVideoCommand& command) {
    std::size_t at = 0;
    std::string word, value;
    while (NextWord(command.text, at, word)) {
        if (word == "-secondary") {
            command.secondary = true;
            continue;
        }
        const bool known = word == "-index" || word == "-name" || word == "-id" ||
                           word == "-show" || word == "-selectIndex" || word == "-selectId";
        // An unknown word is skipped alone, and the word after it is examined as a possible
        // option. A known option takes the next word whatever it is, even one that starts with a
        // dash.
        if (!known || !NextWord(command.text, at, value)) continue;
        if (word == "-index") command.index = Number(value);
        if (word == "-name") command.name = value;
        if (word == "-id") command.usbIdentifier = value;
        if (word == "-show") command.show = value == "1" || value == "true";
        if (word == "-selectIndex") command.selectIndex = Number(value);
        if (word == "-selectId") command.selectUsbIdentifier = value;
    }
}
