// The declared layering (layers.txt at the source root) against every #include "..." line of
// the tree and against the build: each include is resolved as the compiler would (the
// including file's folder, then the include roots its library may see) and the library owning
// the header found must be the including one or one it uses; each target links the libraries
// its library uses, no others, and its sources see the include roots of those alone. Planted
// includes, links and roots show that the check refuses what it should.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One line of layers.txt, its five columns in order: name, folder relative to the source root,
// include roots, names of the libraries it uses, and the CMake targets built from its folder.
struct Library {
    std::string name;
    std::string folder;
    // Each root is a folder relative to the source root, "." meaning the source root itself, or a
    // named root "prefix/=folder" that maps includes starting with the prefix onto that folder.
    std::vector<std::string> roots;
    // Names that parseDeclaration requires to be declared earlier in layers.txt.
    std::vector<std::string> uses;
    std::vector<std::string> targets;   // the CMake targets built from its folder
};

// Source files by path relative to the source root ('/' separators), with their text.
using SourceTree = std::map<std::string, std::string>;

// Empty items are dropped, so "a;;b;" gives a and b and an empty string gives nothing; callers
// rely on this to ignore trailing separators and blank lines.
std::vector<std::string> splitOn(const std::string& s, char separator)
{
    std::vector<std::string> out;
    std::stringstream in(s);
    for (std::string item; std::getline(in, item, separator);)
        if (!item.empty())
            out.push_back(item);
    return out;
}

// A column of the declaration: comma-separated, "-" for none.
std::vector<std::string> splitList(const std::string& s)
{
    // A "-" column is an empty list; any other column splits on commas, so "a,,b" gives a and b.
    return s == "-" ? std::vector<std::string>() : splitOn(s, ',');
}

// Gives libs.size() when no library has the name; with duplicate names it gives the first, which
// is how parseDeclaration spots a second declaration.
size_t indexOf(const std::vector<Library>& libs, const std::string& name)
{
    return size_t(std::find_if(libs.begin(), libs.end(), [&](const Library& l) { return l.name == name; })
                  - libs.begin());
}

// The libraries of the declaration in their order; a malformed line is a problem.
std::vector<Library> parseDeclaration(const std::string& text, std::vector<std::string>& problems)
{
    std::vector<Library> libs;
    std::stringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Everything from '#' on is a comment, so a line holding only a comment is skipped below.
        const auto hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::stringstream fields(line);
        std::vector<std::string> f;
        // Columns are split on any run of blanks, so no column may itself contain a space.
        for (std::string w; fields >> w;)
            f.push_back(w);
        if (f.empty())
            continue;
        // A malformed line is reported with its 1-based number and dropped, so the lines after it
        // still parse.
        if (f.size() != 5) {
            problems.push_back("layers.txt:" + std::to_string(number) + ": expected 5 columns");
            continue;
        }
        libs.push_back({f[0], f[1], splitList(f[2]), splitList(f[3]), splitList(f[4])});
    }
    for (size_t i = 0; i < libs.size(); ++i) {
        // A repeated name resolves to its first declaration, whose index differs from i.
        if (indexOf(libs, libs[i].name) != i)
            problems.push_back("layers.txt: " + libs[i].name + " is declared twice");
        for (const std::string& used : libs[i].uses) {
            const size_t u = indexOf(libs, used);
            if (u == libs.size())
                problems.push_back("layers.txt: " + libs[i].name + " uses undeclared library " + used);
            else if (u >= i)
                problems.push_back("layers.txt: " + libs[i].name + " uses " + used + ", which is not declared before it");
        }
    }
    return libs;
}

// What a library may see: itself and what it uses, directly or through those, nearest first.
std::vector<size_t> reachableFrom(const std::vector<Library>& libs, size_t lib)
{
    // order doubles as a breadth-first queue: k walks it while new libraries are appended.
    // Example: a uses b, b uses c gives a, b, c.
    std::vector<size_t> order{lib};
    for (size_t k = 0; k < order.size(); ++k) {
        for (const std::string& used : libs[order[k]].uses) {
            const size_t i = indexOf(libs, used);
            // Undeclared names are skipped (parseDeclaration already reports them), and each
            // library enters once.
            if (i < libs.size() && std::find(order.begin(), order.end(), i) == order.end())
                order.push_back(i);
        }
    }
    return order;
}

std::string normal(const std::string& path)
{
    // lexically_normal folds "." and ".." without touching the disk. Example:
    // "platform/db/sqlite/../Connection.h" becomes "platform/db/Connection.h", the form of the
    // SourceTree keys.
    std::string s = fs::path(path).lexically_normal().generic_string();
    return s.starts_with("./") ? s.substr(2) : s;
}

std::string join(const std::string& folder, const std::string& name)
{
    // A folder of "." or "" means the source root, so the name stands alone.
    return normal(folder.empty() || folder == "." ? name : folder + "/" + name);
}

// Checks every #include "..." line of `files` against the declaration `layers`; returns the
// problems, each naming the file, the line and the edge.
std::vector<std::string> checkLayering(const std::string& layers, const SourceTree& files)
{
    std::vector<std::string> problems;
    // Problems in the declaration come first in the returned list.
    const std::vector<Library> libs = parseDeclaration(layers, problems);
    // The library owning a path: the one with the deepest folder holding it; -1: none.
    auto ownerOf = [&](const std::string& path) {
        int best = -1;
        for (size_t i = 0; i < libs.size(); ++i) {
            const std::string& f = libs[i].folder;
            // The "/" keeps folder "platform/db" from claiming "platform/dbx/A.h".
            if (path.starts_with(f + "/") && (best < 0 || f.size() > libs[size_t(best)].folder.size()))
                best = int(i);
        }
        return best;
    };
    // Mirrors the compiler's lookup of a quoted include: the including file's folder, then the
    // roots of each library in `through` in that order; the first existing file wins, "" if none.
    auto find = [&](const std::string& folder, const std::vector<size_t>& through,
                    const std::string& include) -> std::string {
        if (const std::string own = join(folder, include); files.count(own))
            return own;
        for (size_t lib : through)
            for (const std::string& root : libs[lib].roots) {
                // "db/=platform/db": "db/Query.h" is platform/db/Query.h
                const auto named = root.find('=');
                std::string p;
                if (named == std::string::npos)
                    p = join(root, include);
                else if (include.starts_with(root.substr(0, named)))
                    p = join(root.substr(named + 1), include.substr(named));
                // p stays empty when a named root's prefix does not match.
                if (!p.empty() && files.count(p))
                    return p;
            }
        return {};
    };
    // All libraries, in declaration order, for a second lookup that finds the header an invisible
    // include meant, so the problem names an edge instead of a missing header.
    std::vector<size_t> everyone(libs.size());
    for (size_t i = 0; i < libs.size(); ++i)
        everyone[i] = i;

    // The map is ordered by path, so problems come out in path order.
    for (const auto& [path, text] : files) {
        const int from = ownerOf(path);
        // A file outside every library folder is reported once and its includes are not read.
        if (from < 0) {
            problems.push_back(path + ": in the folder of no declared library");
            continue;
        }
        const std::string folder = fs::path(path).parent_path().generic_string();
        // Computed once per file; every include of the file is checked against it.
        const std::vector<size_t> seen = reachableFrom(libs, size_t(from));
        std::stringstream in(text);
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            // Accepts "#include" and "# include" with blanks or tabs between; lines with angle
            // brackets fail the '"' test and are left alone.
            const auto start = line.find_first_not_of(" \t");
            if (start == std::string::npos || line[start] != '#')
                continue;
            const auto word = line.find_first_not_of(" \t", start + 1);
            if (word == std::string::npos || line.compare(word, 7, "include") != 0)
                continue;
            const auto open = line.find_first_not_of(" \t", word + 7);
            if (open == std::string::npos || line[open] != '"')
                continue;
            const auto close = line.find('"', open + 1);
            if (close == std::string::npos)
                continue;
            const std::string include = line.substr(open + 1, close - open - 1);
            const std::string where = path + ":" + std::to_string(number) + ": ";
            const std::string& fromName = libs[size_t(from)].name;

            // visible: the compiler would find the header with what this library may see.
            std::string found = find(folder, seen, include);
            const bool visible = !found.empty();
            if (!visible)
                found = find(folder, everyone, include);
            if (found.empty()) {
                problems.push_back(where + "\"" + include + "\" names no header of the tree");
                continue;
            }
            const int to = ownerOf(found);
            // Allowed only when the header is found visibly and its owner is reachable; a hit in
            // the file's own folder counts, so "../Connection.h" from platform/db/sqlite reaches
            // db's own header.
            if (visible && to >= 0 && std::find(seen.begin(), seen.end(), size_t(to)) != seen.end())
                continue;
            const std::string toName = to < 0 ? std::string("no library") : libs[size_t(to)].name;
            std::string edge = fromName + " -> " + toName;
            if (to < 0)
                edge += " (" + found + " lies in the folder of no declared library)";
            else if (to > from)
                edge += ": upward edge";
            else
                edge += ": undeclared edge";
            problems.push_back(where + edge + " (#include \"" + include + "\" finds " + found + ")");
        }
    }
    return problems;
}

// Checks the build against the declaration `layers`. `edges` holds one line per target, as the
// tests' CMakeLists.txt writes it: "target<TAB>links=a;b<TAB>includes=/x;/y", the include
// folders those the target's sources see; of those count the folders under `sourceRoot` and
// not under `buildRoot`, and the named roots ("db/=platform/db", see namedRoots).
std::vector<std::string> checkBuild(const std::string& layers, const std::string& edges,
                                    const std::string& sourceRoot, const std::string& buildRoot)
{
    std::vector<std::string> problems;
    const std::vector<Library> libs = parseDeclaration(layers, problems);
    // A target listed by two libraries goes to the later one, since the map entry is overwritten.
    std::map<std::string, size_t> ownerOfTarget;
    for (size_t i = 0; i < libs.size(); ++i)
        for (const std::string& t : libs[i].targets)
            ownerOfTarget[t] = i;

    struct Target {
        std::vector<std::string> links;
        std::vector<std::string> includes;
    };
    std::map<std::string, Target> built;
    for (const std::string& line : splitOn(edges, '\n')) {
        const std::vector<std::string> f = splitOn(line, '\t');
        // Each line must split into exactly three tab-separated fields; a malformed line is
        // reported and skipped.
        if (f.size() != 3 || !f[1].starts_with("links=") || !f[2].starts_with("includes=")) {
            problems.push_back("build edges: malformed line: " + line);
            continue;
        }
        // substr(6) drops "links=" and substr(9) drops "includes="; a repeated target line
        // replaces the earlier one.
        built[f[0]] = {splitOn(f[1].substr(6), ';'), splitOn(f[2].substr(9), ';')};
    }
    auto under = [](const std::string& path, const std::string& folder) {
        // Either equal or below with a "/" boundary, so "/src" does not cover "/src2".
        return path == folder || path.starts_with(folder + "/");
    };

    for (size_t i = 0; i < libs.size(); ++i) {
        const Library& lib = libs[i];
        // Gathered over all the library's targets: a used library counts as linked when any one of
        // them links it, checked after the loop.
        std::set<std::string> linked;   // libraries the targets link
        for (const std::string& t : lib.targets) {
            const auto it = built.find(t);
            if (it == built.end()) {
                problems.push_back("CMake: no target " + t + " of " + lib.name);
                continue;
            }
            std::set<std::string> reported;
            for (const std::string& l : it->second.links) {
                const auto owner = ownerOfTarget.find(l);
                // Links to targets of no declared library and links inside the same library are
                // not layering edges; reported keeps a link named twice in one target from being
                // reported twice.
                if (owner == ownerOfTarget.end() || owner->second == i || !reported.insert(l).second)
                    continue;
                const std::string& used = libs[owner->second].name;
                linked.insert(used);
                if (std::find(lib.uses.begin(), lib.uses.end(), used) != lib.uses.end())
                    continue;
                problems.push_back("CMake: " + t + " links " + l + " of " + used + ", which " + lib.name
                                   + " does not use");
            }

            if (it->second.includes.empty())
                continue;   // an interface target: its sources are its users'
            std::set<std::string> declared;
            // The roots of the library and of everything it reaches: exactly what its sources must
            // see.
            for (size_t r : reachableFrom(libs, i))
                declared.insert(libs[r].roots.begin(), libs[r].roots.end());
            std::set<std::string> seen;
            // Named roots are kept as written; other folders count only inside the source tree and
            // outside the build tree, rewritten relative to the source root, the root itself
            // becoming "." as in layers.txt. Example: with source root /s, "/s/platform/ui"
            // becomes "platform/ui".
            for (const std::string& folder : it->second.includes)
                if (folder.find('=') != std::string::npos)
                    seen.insert(folder);
                else if (under(folder, sourceRoot) && !under(folder, buildRoot))
                    seen.insert(folder == sourceRoot ? "." : folder.substr(sourceRoot.size() + 1));
            // The check runs both ways, so the seen folders must equal the declared roots: an
            // extra one and a missing one are each a problem.
            for (const std::string& folder : seen)
                if (!declared.count(folder))
                    problems.push_back("CMake: the sources of " + t + " see the include folder " + folder
                                       + ", the root of no library that " + lib.name + " uses");
            for (const std::string& folder : declared)
                if (!seen.count(folder))
                    problems.push_back("CMake: the sources of " + t + " do not see the declared include root "
                                       + folder);
        }
        // A use in layers.txt that no target of the library links is a problem too.
        for (const std::string& used : lib.uses)
            if (!linked.count(used))
                problems.push_back("CMake: no target of " + lib.name + " links " + used + ", which it uses");
    }
    return problems;
}

std::string readFile(const fs::path& p)
{
    // Read in binary so the text comes back byte for byte.
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every header and source file under `root`, leaving out hidden folders and build folders
// (those holding a CMakeCache.txt).
SourceTree readTree(const fs::path& root)
{
    SourceTree tree;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& p = it->path();
        // disable_recursion_pending skips the contents of a hidden or build folder while the walk
        // goes on.
        if (it->is_directory()) {
            if (p.filename().string().starts_with('.') || fs::exists(p / "CMakeCache.txt"))
                it.disable_recursion_pending();
            continue;
        }
        const std::string ext = p.extension().string();
        // Keys are relative to root with "/" separators, the form checkLayering expects; only .h
        // and .cpp files are read.
        if (it->is_regular_file() && (ext == ".h" || ext == ".cpp"))
            tree[fs::relative(p, root).generic_string()] = readFile(p);
    }
    return tree;
}

// The build's edges with each include folder of the build that holds links into the source
// tree (include/db holding db -> platform/db) written as the named roots it gives
// ("db/=platform/db").
std::string namedRoots(const std::string& edges, const fs::path& sourceRoot, const fs::path& buildRoot)
{
    std::string out;
    for (const std::string& line : splitOn(edges, '\n')) {
        // A line without an includes field passes through unchanged, for checkBuild to judge.
        const auto at = line.find("\tincludes=");
        if (at == std::string::npos) {
            out += line + "\n";
            continue;
        }
        std::string includes;
        for (const std::string& folder : splitOn(line.substr(at + 10), ';')) {
            std::string named;
            // Only folders inside the build root are looked into; a folder outside gives a
            // relative path starting with "..".
            const fs::path relative = fs::path(folder).lexically_relative(buildRoot);
            if (!relative.empty() && *relative.begin() != ".." && fs::is_directory(folder))
                for (const fs::directory_entry& e : fs::directory_iterator(folder))
                    if (e.is_symlink())
                        named += e.path().filename().string() + "/="
                                 + fs::read_symlink(e.path()).lexically_relative(sourceRoot).generic_string() + ";";
            // A folder holding links is replaced by its named roots; one holding none is kept as
            // given.
            includes += named.empty() ? folder + ";" : named;
        }
        // The trailing ';' is harmless, as splitOn drops empty items.
        out += line.substr(0, at) + "\tincludes=" + includes + "\n";
    }
    return out;
}

std::string joinLines(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += l + "\n";
    return s;
}

// SetUpTestSuite reads the declaration, the tree and the edges once for the suite; the tests copy
// them before planting anything, so each case starts from the real tree.
class LayersTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        layers_ = readFile(fs::path(SOURCE_ROOT) / "layers.txt");
        tree_ = readTree(SOURCE_ROOT);
        // The edges are rewritten with named roots before any test reads them, so checkBuild
        // compares them with roots as layers.txt writes them.
        edges_ = namedRoots(readFile(BUILD_EDGES), SOURCE_ROOT, BUILD_ROOT);
    }
    static std::string layers_;
    static SourceTree tree_;
    static std::string edges_;
};
std::string LayersTest::layers_;
SourceTree LayersTest::tree_;
std::string LayersTest::edges_;

TEST_F(LayersTest, EveryIncludeFollowsTheDeclaredLayers)
{
    // Guards against reading the wrong root: an empty declaration or tree would otherwise pass
    // with no problems.
    ASSERT_FALSE(layers_.empty());
    ASSERT_TRUE(tree_.count("platform/db/Query.h"));
    ASSERT_TRUE(tree_.count("workstation/data/uDM.h"));
    const std::vector<std::string> problems = checkLayering(layers_, tree_);
    EXPECT_TRUE(problems.empty()) << joinLines(problems);
}

// One file planted into the real tree; the check names it, its line and the edge.
TEST_F(LayersTest, APlantedIncludeOutsideTheLayersIsRefused)
{
    struct Case {
        const char* file;
        const char* include;
        const char* expected;   // nullptr: allowed
    };
    const Case cases[] = {
        // the header is there, under either name; db's sources may not name it
        {"platform/db/Planted.cpp", "ui/Guard.h", "platform/db/Planted.cpp:3: db -> ui: upward edge"},
        {"platform/db/Planted.cpp", "Guard.h", "platform/db/Planted.cpp:3: db -> ui: upward edge"},
        {"platform/text/Planted.cpp", "db/Query.h", "platform/text/Planted.cpp:3: text -> db: upward edge"},
        {"workstation/model/Planted.cpp", "uDM.h", "workstation/model/Planted.cpp:3: model -> data: upward edge"},
        {"workstation/data/Planted.cpp", "ui/MessageBoxes.h",
         "workstation/data/Planted.cpp:3: data -> ui: undeclared edge"},
        {"workstation/invoice/Planted.h", "DataGrid.h",
         "workstation/invoice/Planted.h:3: invoice -> ui: undeclared edge"},
        {"classifier/Planted.cpp", "uDM.h", "classifier/Planted.cpp:3: classifier -> data: undeclared edge"},
        {"workstation/forms/Planted.cpp", "Missing.h", "workstation/forms/Planted.cpp:3: \"Missing.h\" names no header"},
        {"tools/Planted.cpp", "Money.h", "tools/Planted.cpp: in the folder of no declared library"},
        // edges the declaration allows, directly and through the used libraries
        {"platform/ui/Planted.cpp", "db/Query.h", nullptr},
        {"platform/ini/Planted.cpp", "Money.h", nullptr},
        {"workstation/forms/Planted.cpp", "db/Query.h", nullptr},
        {"platform/db/sqlite/Planted.cpp", "../Connection.h", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " including " + c.include);
        SourceTree tree = tree_;
        tree[c.file] = std::string("// planted\n\n#include \"") + c.include + "\"\n";
        const std::vector<std::string> problems = checkLayering(layers_, tree);
        if (!c.expected) {
            EXPECT_TRUE(problems.empty()) << joinLines(problems);
            continue;
        }
        // Exactly one problem: the real tree must already pass, so anything else is the planted
        // edge's fault.
        ASSERT_EQ(problems.size(), 1u) << joinLines(problems);
        // The message goes on with "(#include ... finds ...)", so only its start is compared.
        EXPECT_TRUE(problems[0].starts_with(c.expected)) << problems[0];
    }
}

TEST_F(LayersTest, ALibraryMayUseOnlyLibrariesDeclaredBeforeIt)
{
    // core uses ui, declared after it, and ui uses core.
    const std::string layers = "core platform/core platform/core ui sarvik_core\n"
                               "ui platform/ui platform,platform/ui core sarvik_ui\n";
    const SourceTree tree = {{"platform/core/A.h", ""}, {"platform/ui/B.h", "#include \"A.h\"\n"}};
    // B.h finds A.h through core's root platform/core, and ui reaches core, so the only problem is
    // the order of the uses.
    const std::vector<std::string> problems = checkLayering(layers, tree);
    ASSERT_EQ(problems.size(), 1u) << joinLines(problems);
    EXPECT_EQ(problems[0], "layers.txt: core uses ui, which is not declared before it");
}

TEST_F(LayersTest, EveryTargetLinksAndSeesWhatItsLibraryUses)
{
    ASSERT_FALSE(edges_.empty());
    const std::vector<std::string> problems = checkBuild(layers_, edges_, SOURCE_ROOT, BUILD_ROOT);
    EXPECT_TRUE(problems.empty()) << joinLines(problems);
}

// One link or include folder planted into the real build's edges.
TEST_F(LayersTest, APlantedLinkOrIncludeFolderOutsideTheLayersIsRefused)
{
    // The source root itself is planted in one case and must come out as ".".
    const std::string root = SOURCE_ROOT;
    struct Case {
        const char* target;
        std::string links;      // appended to the target's links
        std::string includes;   // appended to its include folders
        const char* expected;
    };
    const Case cases[] = {
        {"workstation_model", "sarvik_db", "", "CMake: workstation_model links sarvik_db of db, which model does not use"},
        {"sarvik_db", "sarvik_ui", "", "CMake: sarvik_db links sarvik_ui of ui, which db does not use"},
        {"workstation_settings", "", root + "/platform/ui",
         "CMake: the sources of workstation_settings see the include folder platform/ui, the root of no library"},
        {"sarvik_text", "", root, "CMake: the sources of sarvik_text see the include folder ., the root of no library"},
        {"sarvik_db", "", "ui/=platform/ui",
         "CMake: the sources of sarvik_db see the include folder ui/=platform/ui, the root of no library"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        std::string edges;
        for (const std::string& line : splitOn(edges_, '\n')) {
            std::vector<std::string> f = splitOn(line, '\t');
            if (f.size() == 3 && f[0] == c.target) {
                // With nothing to add, the field gains a trailing ';', which splitOn drops.
                f[1] += ";" + c.links;
                f[2] += ";" + c.includes;
            }
            // A line that splits into no fields is kept as it was.
            edges += joinLines({f.empty() ? line : f[0] + "\t" + f[1] + "\t" + f[2]});
        }
        const std::vector<std::string> problems = checkBuild(layers_, edges, SOURCE_ROOT, BUILD_ROOT);
        // Each case plants one foreign link or folder, so exactly one problem is expected.
        ASSERT_EQ(problems.size(), 1u) << joinLines(problems);
        EXPECT_TRUE(problems[0].starts_with(c.expected)) << problems[0];
    }
}

} // namespace
