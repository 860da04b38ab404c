// A stand-in for Excel in unit tests: answers the old-style and version-12 calls the add-in makes and
// records them. Installing one replaces the add-in's callback lookups; destroying it restores them.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "xl/excel_call.h"
#include "xl/excel_text.h"
#include "xl/value_pool.h"
#include "xl/xl_api.h"

namespace xl::testing {

// One recorded old-style call, with each argument turned into text by Describe.
struct Call4 {
    int xlfn;
    std::vector<std::string> args;  // described with Describe()
};

// One xlAsyncReturn as received: the handle, the value's type, its error code when it is an error,
// and its text when it is text.
struct AsyncCompletion {
    xl::XLOPER12* handle;
    xl::DWORD type;  // as handed over, flags included (xlbitDLLFree there is a fault)
    int err;
    std::string text;
};

// Only one fake is live at a time: the static current() pointer routes the binding's callbacks to
// it. The constructor sets current() before binding, so the first call already finds the fake. The
// destructor unbinds before clearing current().
class FakeExcel {
public:
    explicit FakeExcel(bool hostExportsCallback = true) {
        current() = this;
        exportsCallback = hostExportsCallback;
        SetExcelBindingForTesting(&Excel4v, &FindCallback);
    }
    ~FakeExcel() {
        ResetExcelBindingForTesting();
        current() = nullptr;
    }
    FakeExcel(const FakeExcel&) = delete;
    FakeExcel& operator=(const FakeExcel&) = delete;

    // Numbers are cut to int ("num:2" for 2.5). Text gives its bare characters, and other types
    // their raw type number with flags.
    static std::string Describe(const xl::XLOPER* v) {
        if (!v) return "null";
        switch (xl::BaseType(v->xltype)) {
            case xl::xltypeStr: return TextFromValue(v);
            case xl::xltypeNum: return "num:" + std::to_string(static_cast<int>(v->val.num));
            case xl::xltypeInt: return "int:" + std::to_string(v->val.w);
            case xl::xltypeErr: return "err:" + std::to_string(v->val.err);
            case xl::xltypeMulti:
                return "multi:" + std::to_string(v->val.array.rows) + "x" + std::to_string(v->val.array.columns);
            default: return "type:" + std::to_string(v->xltype);
        }
    }

    std::vector<Call4> calls4;
    std::vector<std::vector<std::string>> menuArrays;  // texts of every ADD.MENU array, row by row
    std::vector<AsyncCompletion> completions;
    int calls12 = 0;
    int frees12 = 0;
    int outstanding12 = 0;  // version-12 values Excel handed out and not yet got back through xlFree
    bool menuPresent = false;
    bool exportsCallback = true;
    // The module path that xlGetName answers with.
    std::string moduleName = "C:\\Addins\\BrantwellVeltrana.xll";

    // The pointers point into calls4 and are valid only until calls4 grows again.
    std::vector<const Call4*> CallsOf(int xlfn) const {
        std::vector<const Call4*> out;
        for (const Call4& c : calls4) {
            if (c.xlfn == xlfn) out.push_back(&c);
        }
        return out;
    }

    static int XLL_CALL Excel4v(int xlfn, xl::XLOPER* result, int count, xl::XLOPER** opers) {
        FakeExcel& self = *current();
        Call4 call{xlfn, {}};
        // Arguments are described before the switch, so even refused functions are recorded.
        for (int i = 0; i < count; ++i) call.args.push_back(Describe(opers[i]));
        self.calls4.push_back(call);
        switch (xlfn) {
            case xl::xlGetName: {
                // One static buffer with a length byte, rewritten by each xlGetName call.
                static char name[256];
                name[0] = static_cast<char>(self.moduleName.size());
                std::memcpy(name + 1, self.moduleName.data(), self.moduleName.size());
                result->val.str = name;
                result->xltype = xl::xltypeStr;
                return xl::xlretSuccess;
            }
            case xl::xlfRegister:
                result->val.num = 1;
                result->xltype = xl::xltypeNum;
                return xl::xlretSuccess;
            case xl::xlfGetBar:
                if (self.menuPresent) {
                    // A number answers "menu bar present"; #N/A answers "absent".
                    result->val.num = 5;
                    result->xltype = xl::xltypeNum;
                } else {
                    result->val.err = xl::xlerrNA;
                    result->xltype = xl::xltypeErr;
                }
                return xl::xlretSuccess;
            case xl::xlfAddMenu: {
                std::vector<std::string> texts;
                // The second argument is the menu array; its elements are stored flattened, row by
                // row.
                const xl::XLOPER* array = opers[1];
                for (int i = 0; i < array->val.array.rows * array->val.array.columns; ++i)
                    texts.push_back(Describe(&array->val.array.lparray[i]));
                self.menuArrays.push_back(texts);
                self.menuPresent = true;
                return xl::xlretSuccess;
            }
            case xl::xlfDeleteMenu:
                self.menuPresent = false;
                return xl::xlretSuccess;
            case xl::xlFree:
                return xl::xlretSuccess;
            case xl::xlCoerce: {
                const xl::XLOPER* v = opers[0];
                // The coerced integer comes from a number, an integer or text through atoi, so
                // "12" gives 12. A negative result or any other type gives xlretInvXloper.
                int n = -1;
                if (xl::BaseType(v->xltype) == xl::xltypeNum) n = static_cast<int>(v->val.num);
                if (xl::BaseType(v->xltype) == xl::xltypeInt) n = v->val.w;
                if (xl::BaseType(v->xltype) == xl::xltypeStr) n = std::atoi(TextFromValue(v).c_str());
                if (n < 0) return xl::xlretInvXloper;
                result->val.w = static_cast<short>(n);
                result->xltype = xl::xltypeInt;
                return xl::xlretSuccess;
            }
            // Every function not handled above is refused with xlretInvXlfn.
            default:
                return xl::xlretInvXlfn;
        }
    }

    static int XLL_CALL MdCallBack12(int xlfn, int count, xl::XLOPER12** opers, xl::XLOPER12* result) {
        FakeExcel& self = *current();
        ++self.calls12;
        switch (xlfn) {
            case xl::xlCoerce: {
                *result = *opers[0];
                if (xl::BaseType(result->xltype) == xl::xltypeStr) {
                    // Excel answers with its own copy of the text.
                    const xl::XCHAR* source = opers[0]->val.str;
                    // The copy takes the length word plus that many characters, with no
                    // terminator.
                    self.copies.emplace_back(source, source + source[0] + 1);
                    result->val.str = self.copies.back().data();
                    result->xltype = xl::xltypeStr;  // Excel sets no ownership bit on its answers
                    ++self.outstanding12;
                }
                return xl::xlretSuccess;
            }
            case xl::xlFree:
                ++self.frees12;
                // Only text answers were counted as outstanding, so only text frees are
                // subtracted.
                if (xl::BaseType(opers[0]->xltype) == xl::xltypeStr) --self.outstanding12;
                return xl::xlretSuccess;
            case xl::xlAsyncReturn: {
                const xl::XLOPER12* value = opers[1];
                // opers[0] is the asynchronous handle and opers[1] the value.
                AsyncCompletion done{opers[0], value->xltype, 0, {}};
                if (xl::BaseType(value->xltype) == xl::xltypeErr) done.err = value->val.err;
                if (xl::BaseType(value->xltype) == xl::xltypeStr) done.text = TextFromValue12(value);
                self.completions.push_back(done);
                // Excel copies the value and never gives an asynchronous result back: the add-in keeps it.
                return xl::xlretSuccess;
            }
            default:
                return xl::xlretInvXlfn;
        }
    }

private:
    static FakeExcel*& current() {
        static FakeExcel* fake = nullptr;
        return fake;
    }
    // Called by the binding to ask whether the host exports a version-12 callback.
    static xl::MdCallBack12Proc FindCallback() { return current()->exportsCallback ? &MdCallBack12 : nullptr; }

    // Owns the text of coerced answers for the fake's lifetime.
    std::vector<std::vector<xl::XCHAR>> copies;
};

// A version-12 text value holding its own characters.
class Text12 {
public:
    // Length word first, then the characters, with no terminator.
    explicit Text12(const std::u16string& text) : chars_(1, static_cast<xl::XCHAR>(text.size())) {
        chars_.insert(chars_.end(), text.begin(), text.end());
        value_.val.str = chars_.data();
        value_.xltype = xl::xltypeStr;
    }
    xl::XLOPER12* get() { return &value_; }

private:
    std::vector<xl::XCHAR> chars_;
    xl::XLOPER12 value_{};
};

}  // namespace xl::testing
