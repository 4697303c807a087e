// The answers' shape: a GraphQL document's selection read from the text sent, and an answer tree
// cut to it, so that every answer holds exactly what the operation asked for.
#include "Text/ASCIICase.h"
#include "testing/LocalService/LocalServiceStore.h"

#include <cctype>
#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>

namespace korvane::testing::localservice {

namespace {

struct Selection;

struct SelectionItem {
    enum class Kind { field, spread, inlineFragment };
    Kind kind = Kind::field;
    std::string name;     // field or fragment name
    std::string alias;    // fields
    std::string typeName; // inline fragments
    // Null for a spread and for a field written without braces. An inline fragment has one, since
    // selection() either fills it or throws. A shared_ptr may name Selection while that type is
    // still incomplete, which lets the two types contain each other.
    std::shared_ptr<Selection> set;
};

struct Selection {
    std::vector<SelectionItem> items;
};

struct Fragment {
    std::string typeName;
    std::shared_ptr<Selection> set;
};

// Just enough of the GraphQL grammar for the documents the application sends: definitions,
// selections, arguments and variable definitions skipped by their brackets.
class DocumentReader {
public:
    // Keeps a reference, so the caller's string must outlive the reader.
    explicit DocumentReader(const std::string& text)
        : text_(text) {}

    // Walks the definitions to the end of the text; call it once, before using the accessors.
    // Fragments are resolved only later, by Cutter, so one may be defined after the operation that
    // spreads it. Text it cannot follow throws std::runtime_error.
    void read() {
        for (;;) {
            skipIgnored();
            if (at_ >= text_.size()) {
                return;
            }
            if (peek() == '{') {
                if (!operation_) {
                    operation_ = selection();
                } else {
                    // The first operation is the one kept; a later one is still read, to move at_
                    // past it.
                    selection();
                }
                continue;
            }
            const std::string keyword = name();
            if (keyword == "fragment") {
                const std::string fragmentName = name();
                if (name() != "on") {
                    throw std::runtime_error("a fragment without its type");
                }
                Fragment fragment;
                fragment.typeName = name();
                skipDirectivesAndArguments();
                fragment.set = selection();
                fragments_[fragmentName] = std::move(fragment);
            } else if (keyword == "query" || keyword == "mutation" || keyword == "subscription") {
                skipIgnored();
                // The operation's name is optional: "query Photos($id: ID!)" has one to drop,
                // while in "query ($id: ID!)" a bracket comes next and name() would throw.
                if (at_ < text_.size() && isNameStart(peek())) {
                    name();
                }
                skipDirectivesAndArguments();
                auto set = selection();
                if (!operation_) {
                    operation_ = std::move(set);
                }
            } else {
                throw std::runtime_error("unreadable document near \"" + keyword + "\"");
            }
        }
    }

    const std::shared_ptr<Selection>& operation() const { return operation_; }
    const std::map<std::string, Fragment>& fragments() const { return fragments_; }

private:
    static bool isNameStart(char c) { return Text::isASCIILetter(c) || c == '_'; }
    static bool isNamePart(char c) { return Text::isASCIIAlphanumeric(c) || c == '_'; }

    // Does not check the bounds; callers compare at_ with the size first.
    char peek() const { return text_[at_]; }

    // GraphQL gives commas no meaning, so they go with the white space. The cast is needed because
    // isspace is undefined for negative char values.
    void skipIgnored() {
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (std::isspace(static_cast<unsigned char>(c)) || c == ',') {
                ++at_;
            } else if (c == '#') {
                while (at_ < text_.size() && text_[at_] != '\n') {
                    ++at_;
                }
            } else {
                return;
            }
        }
    }

    std::string name() {
        skipIgnored();
        if (at_ >= text_.size() || !isNameStart(peek())) {
            throw std::runtime_error("a name expected at " + std::to_string(at_));
        }
        const std::size_t start = at_;
        while (at_ < text_.size() && isNamePart(text_[at_])) {
            ++at_;
        }
        return text_.substr(start, at_ - start);
    }

    // Skips a bracketed run, strings included, from its opening bracket.
    void skipBracketed(char open, char close) {
        // Starts at 0 because the loop itself reads the opening bracket. On "(a: (b))" it goes 1,
        // 2, 1, 0, and at_ ends just past the last bracket. Only the given pair is counted.
        int depth = 0;
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            // A bracket within quotes must not change the depth. A backslash takes the next
            // character with it, so an escaped quote does not end the string.
            if (c == '"') {
                while (at_ < text_.size() && text_[at_] != '"') {
                    at_ += text_[at_] == '\\' ? 2 : 1;
                }
                ++at_;
            } else if (c == open) {
                ++depth;
            } else if (c == close && --depth == 0) {
                return;
            }
        }
        throw std::runtime_error("an unclosed bracket");
    }

    // Serves variable definitions too, as they stand in the same round brackets. "@include(if:
    // $x)" takes two turns: one for the name, one for its arguments.
    void skipDirectivesAndArguments() {
        for (;;) {
            skipIgnored();
            if (at_ >= text_.size()) {
                return;
            }
            if (peek() == '(') {
                skipBracketed('(', ')');
            } else if (peek() == '@') {
                ++at_;
                name();
            } else {
                return;
            }
        }
    }

    // Reads from the opening brace to just past its closing one, calling itself for each nested
    // selection.
    std::shared_ptr<Selection> selection() {
        skipIgnored();
        if (at_ >= text_.size() || peek() != '{') {
            throw std::runtime_error("a selection expected at " + std::to_string(at_));
        }
        ++at_;
        auto set = std::make_shared<Selection>();
        for (;;) {
            skipIgnored();
            if (at_ >= text_.size()) {
                throw std::runtime_error("an unclosed selection");
            }
            if (peek() == '}') {
                ++at_;
                return set;
            }
            SelectionItem item;
            if (text_.compare(at_, 3, "...") == 0) {
                at_ += 3;
                skipIgnored();
                if (at_ < text_.size() && peek() == '{') {
                    item.kind = SelectionItem::Kind::inlineFragment;
                    item.set = selection();
                } else {
                    // The word after the dots tells the forms apart: "... on Photo { id }" is an
                    // inline fragment, "...PhotoParts" a spread.
                    const std::string word = name();
                    if (word == "on") {
                        item.kind = SelectionItem::Kind::inlineFragment;
                        item.typeName = name();
                        skipDirectivesAndArguments();
                        item.set = selection();
                    } else {
                        item.kind = SelectionItem::Kind::spread;
                        item.name = word;
                        skipDirectivesAndArguments();
                    }
                }
            } else {
                item.name = name();
                skipIgnored();
                // The first name proves to be an alias only when a colon follows: "small: photo"
                // gives alias small and name photo.
                if (at_ < text_.size() && peek() == ':') {
                    ++at_;
                    item.alias = std::move(item.name);
                    item.name = name();
                }
                skipDirectivesAndArguments();
                skipIgnored();
                if (at_ < text_.size() && peek() == '{') {
                    item.set = selection();
                }
            }
            set->items.push_back(std::move(item));
        }
    }

    const std::string& text_;
    std::size_t at_ = 0;
    std::shared_ptr<Selection> operation_;
    std::map<std::string, Fragment> fragments_;
};

// Copies an answer tree through a selection and leaves the tree as it was. It looks fragments up
// in the reader, which must have been read already and must outlive it.
class Cutter {
public:
    explicit Cutter(const DocumentReader& document)
        : document_(document) {}

    // An array is cut element by element with the same set, nested arrays too. Text, numbers,
    // booleans and null have nothing to select from and come back as they are.
    OrderedJSON cut(const OrderedJSON& value, const Selection& set) const {
        if (const auto* array = value.arrayValue()) {
            OrderedJSON::Array out;
            for (const OrderedJSON& element : *array) {
                out.push_back(cut(element, set));
            }
            return out;
        }
        const auto* object = value.objectValue();
        if (!object) {
            return value;
        }
        OrderedJSON::Object out;
        apply(*object, set, out);
        return out;
    }

private:
    // Adds to an object the caller began, so a fragment's fields land beside those selected
    // directly and not in an object of their own. The selection is followed, not the tree's order.
    void apply(const OrderedJSON::Object& object, const Selection& set, OrderedJSON::Object& out) const {
        const std::string typeName = object.stringOrEmpty("__typename");
        for (const SelectionItem& item : set.items) {
            switch (item.kind) {
            case SelectionItem::Kind::field: {
                const std::string& key = item.alias.empty() ? item.name : item.alias;
                const OrderedJSON* member = object.value(item.name);
                // A field the tree lacks is left out: for a nullable field that reads as null, and a
                // required one makes the application's reading fail loudly.
                if (!member) {
                    break;
                }
                // Without a set of its own the member is copied whole, even when it is an object.
                out.setValue(key, item.set && !member->isNull() ? cut(*member, *item.set) : *member);
                break;
            }
            case SelectionItem::Kind::spread: {
                auto found = document_.fragments().find(item.name);
                if (found == document_.fragments().end()) {
                    throw std::runtime_error("the document lacks the fragment " + item.name);
                }
                // Type names are compared as text; interfaces and unions are not resolved. An
                // object that has no __typename takes the spread whatever its type.
                if (typeName.empty() || found->second.typeName == typeName) {
                    apply(object, *found->second.set, out);
                }
                break;
            }
            case SelectionItem::Kind::inlineFragment:
                // Without a type the fragment suits any object. With one, the object must carry
                // the same __typename, so unlike with a spread, an object that has none is passed
                // over.
                if (item.typeName.empty() || item.typeName == typeName) {
                    apply(object, *item.set, out);
                }
                break;
            }
        }
    }

    const DocumentReader& document_;
};

} // namespace

ScriptedResponse selectedData(const OrderedJSON& tree, const std::string& document) {
    DocumentReader reader(document);
    reader.read();
    // An empty document, or one of fragments alone, reads without an error but leaves no operation
    // to cut by.
    if (!reader.operation()) {
        throw std::runtime_error("the document has no operation");
    }
    const OrderedJSON data = Cutter(reader).cut(tree, *reader.operation());
    return ScriptedResponse::json(200, OrderedJSON::text(OrderedJSON::Object{{"data", data}}, 0));
}

// The status stays 200 because the failure is told in the body, with data as an explicit null.
ScriptedResponse operationError(const std::string& message) {
    OrderedJSON::Array errors{OrderedJSON::Object{{"message", message}}};
    return ScriptedResponse::json(
        200, OrderedJSON::text(OrderedJSON::Object{{"errors", errors}, {"data", nullptr}}, 0));
}

// No slash is added around mediaBase, so it must fit between its neighbours as it is. Id 7 and
// kind "thumb" end the address in "photos/7/thumb".
std::string photoURL(const std::string& baseURL, std::int64_t id, const char* kind) {
    return baseURL + mediaBase + "photos/" + std::to_string(id) + "/" + kind;
}

// A null object, an absent key and a member that is no number all give none. Fractions are cut
// toward zero: 2.9 becomes 2.
std::optional<std::int64_t> integerVariable(const OrderedJSON* variables, std::string_view key) {
    const OrderedJSON* member = variables ? variables->member(key) : nullptr;
    const std::optional<double> number = member ? member->numberValue() : std::nullopt;
    if (!number) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(*number);
}

// Elements that are not numbers are dropped, so the result can be shorter than the list and
// positions need not match.
std::vector<std::int64_t> integerList(const OrderedJSON* value) {
    std::vector<std::int64_t> out;
    if (value && value->arrayValue()) {
        for (const OrderedJSON& element : *value->arrayValue()) {
            if (auto number = element.numberValue()) {
                out.push_back(static_cast<std::int64_t>(*number));
            }
        }
    }
    return out;
}

// Callers must look at error before using page and size, which are filled in only once both checks
// have passed.
Page pageOf(const OrderedJSON* variables, std::string_view key) {
    const OrderedJSON* pagination = variables ? variables->member(key) : nullptr;
    Page page;
    const auto number = integerVariable(pagination, "page");
    const auto size = integerVariable(pagination, "pageSize");
    if (!number || !size) {
        page.error = "pagination needs a page and a pageSize";
        return page;
    }
    // As the service takes them: pages count from 1, at most 100 items a page.
    if (*number < 1 || *size < 1 || *size > 100) {
        page.error = "page must be at least 1 and pageSize from 1 to 100";
        return page;
    }
    page.page = *number;
    page.size = *size;
    return page;
}

PageSlice slice(const Page& page, std::size_t total) {
    const auto count = static_cast<std::int64_t>(total);
    // Rounds up, so a part-filled last page counts: 45 items at 20 a page give 64 / 20 = 3. The
    // size must not be 0, which pageOf ensures whenever it reports no error.
    const std::int64_t pages = (count + page.size - 1) / page.size;
    PageSlice out;
    // Both ends are held to the count. Of 45 items at 20 a page, page 3 is 40 to 45, end excluded;
    // page 4 is 45 to 45, an empty slice and no error.
    out.begin = static_cast<std::size_t>(std::min(count, (page.page - 1) * page.size));
    out.end = static_cast<std::size_t>(std::min(count, page.page * page.size));
    out.info = OrderedJSON::Object{{"__typename", "PageInfo"},
                                   {"page", page.page},
                                   {"pageSize", page.size},
                                   {"totalCount", count},
                                   {"totalPages", pages},
                                   {"hasNextPage", page.page < pages},
                                   {"hasPreviousPage", page.page > 1}};
    return out;
}

OrderedJSON connection(const char* typeName, OrderedJSON::Array edges, OrderedJSON pageInfo) {
    return OrderedJSON::Object{
        {"__typename", typeName}, {"edges", std::move(edges)}, {"pageInfo", std::move(pageInfo)}};
}

// The result points into the store, so use it only while store.photos stays unchanged. Null means
// no photo has the id.
const StoredPhoto* findPhoto(const MediaStore& store, std::int64_t id) {
    for (const StoredPhoto& photo : store.photos) {
        if (photo.imageId == id) {
            return &photo;
        }
    }
    return nullptr;
}

const StoredVideo* findVideo(const MediaStore& store, std::int64_t id) {
    for (const StoredVideo& video : store.videos) {
        if (video.id == id) {
            return &video;
        }
    }
    return nullptr;
}

// Whole seconds since the Unix epoch, by the system clock, which can be set back; two calls need
// not give rising values.
std::int64_t now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace korvane::testing::localservice
