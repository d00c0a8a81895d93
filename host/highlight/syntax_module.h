// The seam between tarnel and its highlighting module: the table of the module's
// operations, SyntaxOperations, over the syntax definitions of the highlighting library.
// loadedSyntaxLibrary loads the module tarnel_highlight on first use and opens its
// syntaxes, once for the process; a run that asks for no highlighting never maps it (nor
// the library and Qt behind it). A syntax is known by its number among the listed ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct SyntaxLibrary;  // the module's: the syntax definitions, opened once
struct SyntaxReader;   // the module's: one text being read line by line in one syntax

// The emphasis of a stretch of a line.
constexpr uint8_t kSyntaxBold = 1;    // keywords, control flow, types, preprocessor lines
constexpr uint8_t kSyntaxItalic = 2;  // comments, documentation and what they hold

// Takes one emphasised stretch of the line being read: offset and length in its UTF-16
// units. The stretches of a line come in order, each of them apart from the next.
using SyntaxStretchFn = void (*)(void* context, size_t offset, size_t length, uint8_t emphasis);

struct SyntaxOperations {
    // Opens the syntax definitions. Null, with error saying why, when there are none.
    SyntaxLibrary* (*open)(std::string& error);
    // The syntaxes that a user may name, in the order of their names, any case.
    size_t (*count)(const SyntaxLibrary* library);
    std::string (*name)(const SyntaxLibrary* library, size_t syntax);
    // The syntax of that name in any case, or -1.
    int (*byName)(const SyntaxLibrary* library, std::string_view name);
    // The syntax that a file of that name (its last component, as on disk) is in, or -1.
    int (*byFileName)(const SyntaxLibrary* library, std::string_view fileName);
    // Starts a text in syntax; its lines are read in turn, each in the state the one
    // before left.
    SyntaxReader* (*startReading)(SyntaxLibrary* library, int syntax);
    // Reads the next line (without its line end): its emphasised stretches to stretch.
    void (*readLine)(SyntaxReader* reader, const char16_t* text, size_t length,
                     SyntaxStretchFn stretch, void* context);
    void (*stopReading)(SyntaxReader* reader);
};

// The module's operations and its opened syntaxes, loaded on the first call and kept to
// the end of the process. False, with error saying why (the loader's reason, the file's
// problem, or no syntax data), when they cannot be loaded; every later call gives the
// same answer.
bool loadedSyntaxLibrary(const SyntaxOperations*& operations, SyntaxLibrary*& library,
                         std::string& error);

// The module's file, found through the executable's run path.
constexpr const char* kSyntaxModuleName = "tarnel_highlight.so";
// The module's one exported symbol: a function returning its operations.
constexpr const char* kSyntaxModuleEntry = "tarnelSyntaxOperations";
extern "C" const SyntaxOperations* tarnelSyntaxOperations();
using SyntaxModuleEntryFn = decltype(&tarnelSyntaxOperations);
