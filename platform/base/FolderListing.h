#pragma once
// One listing of a publication's folder answering, for a while, what
// Files::mediaPath would otherwise learn by looking each name up: a page of
// many pictures is built with one read of its folder instead of one look-up
// per object.
//
// While a FolderListing::Scope is alive on a thread, mediaPath on that thread
// asks the listing about a name of one component (no "/"): a name the folder
// does not list reads as missing, a listed file or folder as present, without
// a look-up. Everything else is looked up as usual: a name the listing lists
// as a symbolic link (so a link out of the folder is still refused), or of a
// type the folder's file system does not tell, a name longer than a file name
// can be, and every name in a folder that matches names whatever their case
// (the listing tests this once). The listing is read at the first question
// about its folder in a scope; a later scope takes it again when the folder's
// modification time is unchanged and was already past when it was read, else
// reads the folder again. Files added or removed while a scope is alive may go
// unseen until the next scope.
#include <string_view>

namespace base {

class FolderListing {
public:
    FolderListing() = delete;

    // Scopes nest; the listing is asked while at least one is alive.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

    enum class Answer { Missing, Present, LookUp };
    // What the listing of `root` says of the one-component `name` (LookUp
    // outside a scope, or when the listing cannot tell).
    static Answer ask(std::string_view root, std::string_view name);

    // Times the folder was read since start (for tests).
    static unsigned long readCount();
};

} // namespace base
