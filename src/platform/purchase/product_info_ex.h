#pragma once
// One product's store details, as the scripts read and write them.

#include <cstdint>
#include <string>

namespace shell {

struct ProductInfoEx {
    std::string productId;
    std::string type;
    std::string price;
    std::string title;
    std::string description;
    // The price in millionths of the currency unit.
    std::int64_t price_amount_micros = 0;
    // ISO 4217.
    std::string price_currency_code;
};

}  // namespace shell
