// The declared layering (layers.txt at the source root) against every #include "..." line of
// the tree: each include is resolved as the compiler would (the including file's folder, then
// the include roots its library may see) and the library owning the header found must be the
// including one or one it uses. Planted includes show that the check refuses what it should.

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

// Include edges that other branches are removing now (data and invoice still show boxes
// through platform/ui). Empty this list once they are merged: an entry that matches no
// include line fails the check.
struct Allowance {
    std::string file;
    std::string include;
};
const std::vector<Allowance> kPendingRemovals = {
    {"workstation/data/uDM_Prices.cpp", "ui/MessageBoxes.h"},
    {"workstation/invoice/InvoiceExport.cpp", "MessageBoxes.h"},
    {"workstation/invoice/InvoicePreparation.cpp", "MessageBoxes.h"},
    {"workstation/invoice/InvoicePreparation.cpp", "ui/Guard.h"},
};

struct Library {
    std::string name;
    std::string folder;
    std::vector<std::string> roots;
    std::vector<std::string> uses;
};

// Source files by path relative to the source root ('/' separators), with their text.
using SourceTree = std::map<std::string, std::string>;

std::vector<std::string> splitList(const std::string& s)
{
    std::vector<std::string> out;
    if (s == "-")
        return out;
    std::stringstream in(s);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty())
            out.push_back(item);
    return out;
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
        const auto hash = line.find('#');
        if (hash != std::string::npos)
            line.erase(hash);
        std::stringstream fields(line);
        std::vector<std::string> f;
        for (std::string w; fields >> w;)
            f.push_back(w);
        if (f.empty())
            continue;
        if (f.size() != 4) {
            problems.push_back("layers.txt:" + std::to_string(number) + ": expected 4 columns");
            continue;
        }
        libs.push_back({f[0], f[1], splitList(f[2]), splitList(f[3])});
    }
    for (size_t i = 0; i < libs.size(); ++i)
        for (const std::string& used : libs[i].uses) {
            const auto it = std::find_if(libs.begin(), libs.end(), [&](const Library& l) { return l.name == used; });
            if (it == libs.end())
                problems.push_back("layers.txt: " + libs[i].name + " uses undeclared library " + used);
            else if (size_t(it - libs.begin()) >= i)
                problems.push_back("layers.txt: " + libs[i].name + " uses " + used + ", which is not declared before it");
        }
    return libs;
}

std::string normal(const std::string& path)
{
    std::string s = fs::path(path).lexically_normal().generic_string();
    return s.starts_with("./") ? s.substr(2) : s;
}

std::string join(const std::string& folder, const std::string& name)
{
    return normal(folder.empty() || folder == "." ? name : folder + "/" + name);
}

// Checks every #include "..." line of `files` against the declaration `layers`; returns the
// problems, each naming the file, the line and the edge.
std::vector<std::string> checkLayering(const std::string& layers, const SourceTree& files,
                                       const std::vector<Allowance>& allowances)
{
    std::vector<std::string> problems;
    const std::vector<Library> libs = parseDeclaration(layers, problems);
    std::map<std::string, size_t> index;
    for (size_t i = 0; i < libs.size(); ++i)
        index[libs[i].name] = i;

    // The library owning a path: the one with the deepest folder holding it; -1: none.
    auto ownerOf = [&](const std::string& path) {
        int best = -1;
        for (size_t i = 0; i < libs.size(); ++i) {
            const std::string& f = libs[i].folder;
            if (path.starts_with(f + "/") && (best < 0 || f.size() > libs[size_t(best)].folder.size()))
                best = int(i);
        }
        return best;
    };
    // What a library may see: itself and what it uses, nearest first.
    auto reachable = [&](size_t lib) {
        std::vector<size_t> order{lib};
        for (size_t k = 0; k < order.size(); ++k)
            for (const std::string& used : libs[order[k]].uses) {
                const auto it = index.find(used);
                if (it != index.end() && std::find(order.begin(), order.end(), it->second) == order.end())
                    order.push_back(it->second);
            }
        return order;
    };
    auto find = [&](const std::string& folder, const std::vector<size_t>& through,
                    const std::string& include) -> std::string {
        if (const std::string own = join(folder, include); files.count(own))
            return own;
        for (size_t lib : through)
            for (const std::string& root : libs[lib].roots)
                if (const std::string p = join(root, include); files.count(p))
                    return p;
        return {};
    };
    std::vector<size_t> everyone(libs.size());
    for (size_t i = 0; i < libs.size(); ++i)
        everyone[i] = i;

    std::vector<bool> allowanceUsed(allowances.size(), false);
    for (const auto& [path, text] : files) {
        const int from = ownerOf(path);
        if (from < 0) {
            problems.push_back(path + ": in the folder of no declared library");
            continue;
        }
        const std::string folder = fs::path(path).parent_path().generic_string();
        const std::vector<size_t> seen = reachable(size_t(from));
        std::stringstream in(text);
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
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

            std::string found = find(folder, seen, include);
            const bool visible = !found.empty();
            if (!visible)
                found = find(folder, everyone, include);
            if (found.empty()) {
                problems.push_back(where + "\"" + include + "\" names no header of the tree");
                continue;
            }
            const int to = ownerOf(found);
            if (visible && to >= 0 && std::find(seen.begin(), seen.end(), size_t(to)) != seen.end())
                continue;
            const auto allowed = std::find_if(allowances.begin(), allowances.end(), [&](const Allowance& a) {
                return a.file == path && a.include == include;
            });
            if (allowed != allowances.end()) {
                allowanceUsed[size_t(allowed - allowances.begin())] = true;
                continue;
            }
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
    for (size_t i = 0; i < allowances.size(); ++i)
        if (!allowanceUsed[i])
            problems.push_back(allowances[i].file + ": the allowance for \"" + allowances[i].include
                               + "\" matches no forbidden include any more; remove it");
    return problems;
}

std::string readFile(const fs::path& p)
{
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
        if (it->is_directory()) {
            if (p.filename().string().starts_with('.') || fs::exists(p / "CMakeCache.txt"))
                it.disable_recursion_pending();
            continue;
        }
        const std::string ext = p.extension().string();
        if (it->is_regular_file() && (ext == ".h" || ext == ".cpp"))
            tree[fs::relative(p, root).generic_string()] = readFile(p);
    }
    return tree;
}

std::string joinLines(const std::vector<std::string>& lines)
{
    std::string s;
    for (const std::string& l : lines)
        s += l + "\n";
    return s;
}

class LayersTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        layers_ = readFile(fs::path(SOURCE_ROOT) / "layers.txt");
        tree_ = readTree(SOURCE_ROOT);
    }
    static std::string layers_;
    static SourceTree tree_;
};
std::string LayersTest::layers_;
SourceTree LayersTest::tree_;

TEST_F(LayersTest, EveryIncludeFollowsTheDeclaredLayers)
{
    ASSERT_FALSE(layers_.empty());
    ASSERT_TRUE(tree_.count("platform/db/Query.h"));
    ASSERT_TRUE(tree_.count("workstation/data/uDM.h"));
    const std::vector<std::string> problems = checkLayering(layers_, tree_, kPendingRemovals);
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
        // ui/ is reachable through the platform/ root that db exports, and still refused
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
        const std::vector<std::string> problems = checkLayering(layers_, tree, kPendingRemovals);
        if (!c.expected) {
            EXPECT_TRUE(problems.empty()) << joinLines(problems);
            continue;
        }
        ASSERT_EQ(problems.size(), 1u) << joinLines(problems);
        EXPECT_TRUE(problems[0].starts_with(c.expected)) << problems[0];
    }
}

TEST_F(LayersTest, AnAllowanceThatMatchesNoForbiddenIncludeIsReported)
{
    std::vector<Allowance> allowances = kPendingRemovals;
    allowances.push_back({"workstation/forms/uMain.cpp", "ui/Guard.h"});
    const std::vector<std::string> problems = checkLayering(layers_, tree_, allowances);
    ASSERT_EQ(problems.size(), 1u) << joinLines(problems);
    EXPECT_TRUE(problems[0].starts_with("workstation/forms/uMain.cpp: the allowance for \"ui/Guard.h\""))
        << problems[0];
}

TEST_F(LayersTest, ALibraryMayUseOnlyLibrariesDeclaredBeforeIt)
{
    const std::string layers = "core platform/core platform/core ui\n"
                               "ui platform/ui platform,platform/ui core\n";
    const SourceTree tree = {{"platform/core/A.h", ""}, {"platform/ui/B.h", "#include \"A.h\"\n"}};
    const std::vector<std::string> problems = checkLayering(layers, tree, {});
    ASSERT_EQ(problems.size(), 1u) << joinLines(problems);
    EXPECT_EQ(problems[0], "layers.txt: core uses ui, which is not declared before it");
}

} // namespace
