#pragma once

// The settlement codes a security may be traded with on a board, read from the server for one
// board and security, and the repo terms of the chosen code from the same answer. Both feed
// in-memory look-ups the deal and quote dialogs offer.

#include <QDate>
#include <QString>

#include <cstdint>
#include <memory>

class TMemLookup;
class TMemTable;

class TSecSettleCodeLookup {
public:
    TSecSettleCodeLookup();
    ~TSecSettleCodeLookup();
    TSecSettleCodeLookup(const TSecSettleCodeLookup&) = delete;
    TSecSettleCodeLookup& operator=(const TSecSettleCodeLookup&) = delete;

    TMemLookup* Codes() const { return codes_.get(); }
    TMemLookup* Terms() const { return terms_.get(); }

    // Asks the server for the codes of the key (board padded to 4, security to 12); an empty
    // key empties the lists. False when the server could not be asked.
    bool Read(const QString& settleCodeKey);
    // Builds the codes from rows already read, as the server's table declares them: codes the
    // user's value sets exclude for the board are left out. Raises "wrong memory field data
    // type N" for a look-up column the copy cannot hold.
    void Fill(TMemTable& answer, const QString& board);
    // True when the value sets left something out.
    bool Filtered() const;
    int Count() const;

    // Makes the code the chosen one; a code no longer listed is cleared. The repo terms follow.
    QString Select(const QString& code);
    QString Code() const { return code_; }
    // The chosen row's settlement date and accrued interest (in price units); empty / 0 without one.
    QDate SettleDate() const;
    int64_t AccruedInt() const;

    // The chosen term (days); a term not offered for the code is cleared (-1).
    int SelectTerm(int term);
    int Term() const { return term_; }
    QDate SettleDate2() const;

private:
    void FillTerms();
    bool MoveToCode() const;

    std::unique_ptr<TMemLookup> codes_, terms_;
    std::unique_ptr<TMemTable> answer_;
    QString code_;
    int term_ = -1;
};
