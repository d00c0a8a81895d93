// The highlighting module for tarnel, which does not link the highlighting library or
// Qt: the first call loads tarnel_highlight (its file checked before it is mapped, as the
// PDF module's is) and opens its syntaxes; both stay to the end of the process.
#include "host/highlight/syntax_module.h"
#include "host/printer/module_file.h"

namespace {

struct LoadedSyntaxes {
    bool tried = false;
    const SyntaxOperations* operations = nullptr;
    SyntaxLibrary* library = nullptr;
    std::string error;
};

void loadSyntaxes(LoadedSyntaxes& loaded)
{
    std::string reason;
    auto entry = reinterpret_cast<SyntaxModuleEntryFn>(
        loadModuleEntry(kSyntaxModuleName, kSyntaxModuleEntry, reason));
    if (entry != nullptr) {
        loaded.operations = entry();
        loaded.library = loaded.operations->open(reason);
    }
    if (loaded.library == nullptr)
        loaded.error = reason;
}

}  // namespace

bool loadedSyntaxLibrary(const SyntaxOperations*& operations, SyntaxLibrary*& library,
                         std::string& error)
{
    static LoadedSyntaxes loaded;
    if (!loaded.tried) {
        loaded.tried = true;
        loadSyntaxes(loaded);
    }
    operations = loaded.operations;
    library = loaded.library;
    error = loaded.error;
    return library != nullptr;
}
