#include "device/service_answer.h"

namespace device {

const char* OutcomeName(Outcome outcome) {
    switch (outcome) {
        case Outcome::Success:
            return "success";
        case Outcome::Cancel:
            return "cancel";
        case Outcome::Failure:
            return "failure";
        case Outcome::None:
            return "none";
    }
    return "none";
}

namespace {

bool ParseOutcome(const std::string& text, Outcome& out) {
    for (Outcome o : {Outcome::Success, Outcome::Cancel, Outcome::Failure, Outcome::None}) {
        if (text == OutcomeName(o)) {
            out = o;
            return true;
        }
    }
    return false;
}

}  // namespace

std::string ServiceAnswer::Value(std::string_view key, std::string_view fallback) const {
    auto it = values.find(key);
    if (it == values.end()) return std::string(fallback);
    return it->is_string() ? it->get<std::string>() : base::DumpJson(*it);
}

double ServiceAnswer::Number(std::string_view key, double fallback) const {
    auto it = values.find(key);
    return it != values.end() && it->is_number() ? it->get<double>() : fallback;
}

bool ServiceAnswer::Flag(std::string_view key, bool fallback) const {
    auto it = values.find(key);
    return it != values.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

base::Json ServiceAnswer::ToJson() const {
    base::Json j = values;
    j["outcome"] = OutcomeName(outcome);
    if (code != 0) j["code"] = code;
    if (!message.empty()) j["message"] = message;
    if (hasText) j["text"] = text;
    return j;
}

bool ServiceAnswer::Parse(const base::Json& json, ServiceAnswer& out, std::string& error) {
    out = ServiceAnswer{};
    if (json.is_string()) {
        if (ParseOutcome(json.get<std::string>(), out.outcome)) return true;
        error = "an answer is \"success\", \"cancel\", \"failure\", \"none\" or an object";
        return false;
    }
    if (!json.is_object()) {
        error = "an answer is \"success\", \"cancel\", \"failure\", \"none\" or an object";
        return false;
    }
    for (const auto& [key, v] : json.items()) {
        if (key == "outcome") {
            if (!v.is_string() || !ParseOutcome(v.get<std::string>(), out.outcome)) {
                error = "\"outcome\" must be \"success\", \"cancel\", \"failure\" or \"none\"";
                return false;
            }
        } else if (key == "code") {
            if (!v.is_number_integer()) {
                error = "\"code\" must be an integer";
                return false;
            }
            out.code = v.get<std::int64_t>();
        } else if (key == "message") {
            if (!v.is_string()) {
                error = "\"message\" must be a string";
                return false;
            }
            out.message = v.get<std::string>();
        } else if (key == "delay") {
            if (!v.is_number() || v.get<double>() < 0 || v.get<double>() > 3600) {
                error = "\"delay\" must be a number of seconds from 0 to 3600";
                return false;
            }
            out.delaySeconds = v.get<double>();
        } else if (key == "frames") {
            if (!v.is_number_integer() || v.get<std::int64_t>() < 0 ||
                v.get<std::int64_t>() > 1000000) {
                error = "\"frames\" must be a whole number of frames from 0 to 1000000";
                return false;
            }
            out.delayFrames = v.get<std::int64_t>();
        } else if (key == "text") {
            out.text = v.is_string() ? v.get<std::string>() : base::DumpJson(v);
            out.hasText = true;
        } else {
            out.values[key] = v;
        }
    }
    return true;
}

AnswerScript::AnswerScript(const AnswerScript& other) {
    std::lock_guard lock(other.mutex_);
    answers_ = other.answers_;
    next_ = other.next_;
}

AnswerScript& AnswerScript::operator=(const AnswerScript& other) {
    if (this == &other) return *this;
    std::vector<ServiceAnswer> answers;
    std::size_t next;
    {
        std::lock_guard lock(other.mutex_);
        answers = other.answers_;
        next = other.next_;
    }
    std::lock_guard lock(mutex_);
    answers_ = std::move(answers);
    next_ = next;
    return *this;
}

ServiceAnswer AnswerScript::Next(const ServiceAnswer& fallback) {
    std::lock_guard lock(mutex_);
    if (answers_.empty()) return fallback;
    const ServiceAnswer& a = answers_[next_ < answers_.size() ? next_ : answers_.size() - 1];
    if (next_ < answers_.size()) ++next_;
    return a;
}

void AnswerScript::Set(std::vector<ServiceAnswer> answers) {
    std::lock_guard lock(mutex_);
    answers_ = std::move(answers);
    next_ = 0;
}

bool AnswerScript::Empty() const {
    std::lock_guard lock(mutex_);
    return answers_.empty();
}

bool AnswerScript::Parse(const base::Json& json, std::vector<ServiceAnswer>& out,
                         std::string& error) {
    out.clear();
    if (json.is_array()) {
        if (json.empty()) {
            error = "a list of answers must not be empty";
            return false;
        }
        for (const auto& item : json) {
            ServiceAnswer a;
            if (!ServiceAnswer::Parse(item, a, error)) return false;
            out.push_back(std::move(a));
        }
        return true;
    }
    ServiceAnswer a;
    if (!ServiceAnswer::Parse(json, a, error)) return false;
    out.push_back(std::move(a));
    return true;
}

}  // namespace device
