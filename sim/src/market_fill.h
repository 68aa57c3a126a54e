// A bigger market than the scenario's, for measurements: more securities, and trades and orders
// of one firm made through the matching engine before the server answers.
#pragma once

#include "ravosim/server.h"
#include "scenario.h"

#include <string>

namespace ravo::sim {

// The scenario text with `count` more securities like its first one that trades in an order
// book, each on that board only. Throws std::runtime_error when no security fits.
std::string withMoreSecurities(const std::string& scenarioText, int count);

// The fill's trades and orders, entered into a market that has not started yet. Throws
// std::runtime_error when the scenario lacks what they need (the user, accounts, a counterparty).
void fillMarket(Exchange& exchange, const Scenario& scenario, const MarketFill& fill);

}  // namespace ravo::sim
