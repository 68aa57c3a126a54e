#include "core/json.h"

#include <vector>

namespace {

// Builds the document event by event and stops at the first error, so that what was read
// before it stays, its open objects and arrays closed where the text ended.
class TSalvage : public nlohmann::json_sax<TJson> {
public:
    explicit TSalvage(std::size_t textSize) : textSize_(textSize) {}
    TJson Root;

    bool null() override { return Put(nullptr, false); }
    bool boolean(bool value) override { return Put(value, false); }
    bool number_integer(number_integer_t value) override { return Put(value, true); }
    bool number_unsigned(number_unsigned_t value) override { return Put(value, true); }
    bool number_float(number_float_t value, const string_t&) override { return Put(value, true); }
    bool string(string_t& value) override { return Put(value, false); }
    bool binary(binary_t&) override { return Put(nullptr, false); }
    bool start_object(std::size_t) override { return Open(TJson::object()); }
    bool key(string_t& name) override {
        key_ = name;
        return true;
    }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(TJson::array()); }
    bool end_array() override { return Close(); }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
        // A number that ran into the end of the text may have lost digits: 8008 cut to 80.
        if (lastWasNumber_ && position >= textSize_) Unput();
        return false;
    }

private:
    TJson* Slot(TJson value) {
        if (stack_.empty()) {
            Root = std::move(value);
            return &Root;
        }
        TJson& top = *stack_.back();
        if (top.is_array()) {
            top.push_back(std::move(value));
            return &top.back();
        }
        TJson& member = top[key_];
        member = std::move(value);
        return &member;
    }
    bool Put(TJson value, bool number) {
        Slot(std::move(value));
        lastWasNumber_ = number;
        return true;
    }
    void Unput() {
        if (stack_.empty()) {
            Root = nullptr;
            return;
        }
        TJson& top = *stack_.back();
        if (top.is_array())
            top.erase(top.size() - 1);
        else
            top.erase(key_);
    }
    bool Open(TJson value) {
        stack_.push_back(Slot(std::move(value)));
        lastWasNumber_ = false;
        return true;
    }
    bool Close() {
        stack_.pop_back();
        lastWasNumber_ = false;
        return true;
    }

    std::size_t textSize_;
    std::vector<TJson*> stack_;  // the open containers, outermost first; only the last one grows
    string_t key_;
    bool lastWasNumber_ = false;
};

}  // namespace

TJson SalvageJson(const QByteArray& text) {
    TSalvage salvage(static_cast<std::size_t>(text.size()));
    TJson::sax_parse(text.constBegin(), text.constEnd(), &salvage);
    return std::move(salvage.Root);
}
