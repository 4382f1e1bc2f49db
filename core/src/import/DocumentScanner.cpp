#include "import/DocumentScanner.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace Kelvra::DocumentScanner {

using json = nlohmann::json;

namespace {

// One JSON value built from the reader's events, the way the library's own
// parser builds it (a repeated key keeps its last value).
class ValueBuilder {
public:
    void value(json&& v)
    {
        place(std::move(v));
        done_ = open_.empty();
    }
    void open(json&& empty) { open_.push_back(place(std::move(empty))); }
    void key(json::string_t& name) { key_ = std::move(name); }
    void close()
    {
        open_.pop_back();
        done_ = open_.empty();
    }
    bool done() const { return done_; }
    json take() { return std::move(root_); }

private:
    json* place(json&& v)
    {
        if (open_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        json& parent = *open_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(v));
            return &parent.back();
        }
        json& slot = parent[key_];
        slot = std::move(v);
        return &slot;
    }

    json root_;
    // The containers still open; earlier siblings are complete, so these pointers stay valid.
    std::vector<json*> open_;
    json::string_t key_;
    bool done_ = false;
};

enum class Member { Other, CustomIcons, Folders, Items };

Member memberOf(const std::string& key)
{
    if (key == "custom_icons")
        return Member::CustomIcons;
    if (key == "folders")
        return Member::Folders;
    if (key == "items")
        return Member::Items;
    return Member::Other;
}

// The SAX handler of both readings. Only values it keeps are built; the rest
// of the text is only followed for its depth.
class Scanner {
public:
    // `take` null: the first reading, which keeps the icons and tags and counts the items.
    Scanner(size_t itemsKey, const std::function<void(const json&)>* take) : itemsKey_(itemsKey), take_(take) {}

    bool null() { return scalar(json(nullptr)); }
    bool boolean(bool v) { return scalar(json(v)); }
    bool number_integer(json::number_integer_t v) { return scalar(json(v)); }
    bool number_unsigned(json::number_unsigned_t v) { return scalar(json(v)); }
    bool number_float(json::number_float_t v, const json::string_t&) { return scalar(json(v)); }
    bool string(json::string_t& v) { return scalar(json(std::move(v))); }
    bool binary(json::binary_t& v) { return scalar(json::binary(std::move(v))); }
    bool start_object(std::size_t) { return open(json::object()); }
    bool start_array(std::size_t) { return open(json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(json::string_t& name)
    {
        if (builder_)
            builder_->key(name);
        else if (depth_ == 1 && topObject_)
            member_ = memberOf(name);
        return true;
    }
    // The same exception the library's parser throws.
    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& error)
    {
        throw error;
    }

    Parts parts;

private:
    bool scalar(json&& v)
    {
        if (!builder_)
            begin(&v, false);
        if (builder_) {
            builder_->value(std::move(v));
            finishIfDone();
        }
        return true;
    }
    bool open(json&& empty)
    {
        if (!builder_)
            begin(nullptr, empty.is_array());
        if (builder_)
            builder_->open(std::move(empty));
        ++depth_;
        return true;
    }
    bool close()
    {
        --depth_;
        if (builder_) {
            builder_->close();
            finishIfDone();
        } else if (depth_ == 1) {
            inItems_ = false;
        }
        return true;
    }

    // A value starts at the present depth and no value is being built.
    void begin(const json* scalar, bool isArray)
    {
        if (depth_ == 0) {
            parts.null = scalar && scalar->is_null();
            topObject_ = !scalar && !isArray;
            return;
        }
        if (!topObject_)
            return;
        if (depth_ == 1) {
            kept_ = member_;
            if (member_ == Member::Items) {
                ++parts.itemsKeys;
                parts.hasItems = false;
                inItems_ = !scalar && isArray && (!take_ || parts.itemsKeys == itemsKey_);
            } else if (!take_ && member_ != Member::Other) {
                builder_.emplace();
            }
            return;
        }
        if (depth_ == 2 && inItems_) {
            parts.hasItems = true;
            if (take_)
                builder_.emplace();
        }
    }

    void finishIfDone()
    {
        if (!builder_->done())
            return;
        json value = builder_->take();
        builder_.reset();
        if (kept_ == Member::CustomIcons)
            parts.customIcons = std::move(value);
        else if (kept_ == Member::Folders)
            parts.folders = std::move(value);
        else if (kept_ == Member::Items)
            (*take_)(value);
    }

    const size_t itemsKey_;
    const std::function<void(const json&)>* take_;
    std::optional<ValueBuilder> builder_;
    // Containers open around the present event.
    size_t depth_ = 0;
    bool topObject_ = false;
    Member member_ = Member::Other;
    // Which member the value being built belongs to.
    Member kept_ = Member::Other;
    bool inItems_ = false;
};

} // namespace

Parts scan(const std::string& text)
{
    Scanner scanner(0, nullptr);
    json::sax_parse(text, &scanner);
    return std::move(scanner.parts);
}

void readItems(const std::string& text, size_t itemsKey, const std::function<void(const json&)>& take)
{
    Scanner scanner(itemsKey, &take);
    json::sax_parse(text, &scanner);
}

} // namespace Kelvra::DocumentScanner
