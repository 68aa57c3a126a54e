#pragma once

// A negotiated deal that ends or amends an unsettled trade: the trade's row made into the deal
// the negotiated-deal dialog opens with.

class TBaseParamSet;

// Dialog modes of the two deals.
constexpr int kUsTerminateMode = 8;
constexpr int kUsCorrectionMode = 9;

// Turns a deal set filled from an unsettled trade's row (TRADENO, TRDACCID, CPFIRM, VALUE,
// VALUE_ACCINT ...) into the termination (board CANC, code CANCEL) or the correction (board
// CORR) of that trade, entered by its amount.
void PrepareUsTradeDeal(TBaseParamSet& set, bool terminate);
