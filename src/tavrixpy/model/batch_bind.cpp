// What Python sees of Batch: the class, its help texts, and its methods.
// The logic is in batch.cpp.
#include "model/model_impl.h"

#include <deque>
#include <string>

namespace tvx {

namespace {

// The attribute names are spelled one way here, but bt::get_attr lowers a name before asking the
// library, so batch.BatchStatus and batch.batchstatus read the same value.
const char *kBatchDoc =
    "Tavrix batch object.  A batch is an optimization request that\n"
    "Model.optimizeBatch() submitted to the batch queue; Batch(batchID, env)\n"
    "opens it again by its ID, from any process that reaches the same queue.\n"
    "\n"
    "Commonly used methods:\n"
    "\n"
    "  abort(): Abort the batch request\n"
    "  discard(): Remove the batch request and its solution from the queue\n"
    "  dispose(): Free the resources of this object\n"
    "  getJSONSolution(): Retrieve the solution as a JSON string\n"
    "  update(): Refresh the attributes from the queue\n"
    "\n"
    "Attributes:\n"
    "\n"
    "  BatchErrorCode: Last error code for the batch object.\n"
    "  BatchErrorMessage: Last error string for the batch object.\n"
    "  BatchID: ID of the associated batch request.\n"
    "  BatchStatus: Batch object status.\n";

// A help text in the module's layout; kept for the life of the module.
const char *doc(const char *routine, const char *purpose, const char *args, const char *ret,
                const char *example, const char *notes = nullptr) {
  // A deque does not move its elements on push_back, so pointers returned earlier stay valid as
  // texts are added; a vector would relocate the strings when it grows.
  static std::deque<std::string> texts;
  // Only the first line of each section is indented here. A longer argument has to carry its own
  // two spaces after each newline, as "status\n  becomes" does in the text of retry().
  std::string d = std::string("ROUTINE:\n  ") + routine + "\n\nPURPOSE:\n  " + purpose + "\n\nARGUMENTS:\n  " +
                  args + "\n\nRETURN VALUE:\n  " + ret + "\n\nEXAMPLE:\n  " + example + "\n";
  // The test also guards the concatenation: adding a null char pointer to a std::string is
  // undefined.
  if (notes) d += std::string("\nNOTES:\n  ") + notes + "\n";
  texts.push_back(std::move(d));
  // Taken from the stored string, since `d` is moved from and ends with this call.
  return texts.back().c_str();
}

}  // namespace

void init_batch(nb::module_ &) {
  nb::object cls = make_class("Batch", nb::make_tuple(nb::borrow(reinterpret_cast<PyObject *>(&PyBaseObject_Type))),
                              kBatchDoc);
  // new_batch sets `_cbatch` to None before __init__ runs. If opening then fails, __del__ still
  // finds a well-formed closed batch and dispose returns without calling the library.
  static_method(cls, "__new__", &bt::new_batch, na("cls"), na("args"), na("kwargs"));

  method(cls, "__init__", &bt::open_by_id, na("batchID"), na("env") = nb::none());

  // Python calls __getattr__ only after the normal lookup fails, so methods and instance entries
  // such as `_cbatch` never reach the library.
  method(cls, "__getattr__", [](nb::handle self, nb::str name) { return bt::get_attr(self, name); }, na("name"));
  // Every assignment on an instance comes through here. batch._tag = 5 is stored in the instance,
  // while a name without the underscore ends in an exception, as set_attr has no path that writes
  // a library attribute.
  method(cls, "__setattr__", [](nb::handle self, nb::str name, nb::object value) { bt::set_attr(self, name, value); },
         na("name"), na("value"));
  // Looked up as an attribute, so a subclass's own dispose runs too. After an explicit dispose()
  // this second call finds `_cbatch` None and stops before XRVfreebatch.
  method(cls, "__del__", [](nb::handle self) { self.attr("dispose")(); });
  method(cls, "dispose", [](nb::handle self) { bt::dispose(self); },
         doc("dispose()", "Free all resources associated with this Batch object.", "None", "None",
             "batch.dispose()", "This Batch object must not be used after this call.")
             );
  method(cls, "close", [](nb::handle self) { return self.attr("dispose")(); },
         doc("close()", "Synonymous to Batch.dispose()", "None", "None", "batch.close()"));
  method(cls, "__enter__", [](nb::handle self) { return nb::borrow(self); });
  // Leaves through close and then dispose, so an override of either takes part. Returning false
  // lets an exception from the with block propagate.
  method(cls, "__exit__", [](nb::handle self, nb::object, nb::object, nb::object) {
    self.attr("close")();
    return false;
  }, na("exc_type"), na("exc_value"), na("traceback"));
  // batch == 5 is False without a library call, but two batches compare by reading both IDs, so a
  // closed one on either side raises instead of comparing unequal.
  method(cls, "__eq__", &bt::equals, na("other"));
  method(cls, "__repr__", &bt::repr);
  method(cls, "__dir__", &bt::dir);
  // abort, retry, discard and update differ only in the library function given to bt::request,
  // which raises on a closed batch before calling it.
  method(cls, "abort", [](nb::handle self) { bt::request(self, XRVabortbatch); },
         doc("abort()", "Abort this batch request; its status becomes XRV.BATCH_ABORTED.", "None", "None",
             "batch.abort()")
             );
  method(cls, "retry", [](nb::handle self) { bt::request(self, XRVretrybatch); },
         doc("retry()",
             "Retry the optimization of a failed or aborted batch request; its status\n"
             "  becomes XRV.BATCH_SUBMITTED.",
             "None", "None", "batch.retry()")
             );
  method(cls, "discard", [](nb::handle self) { bt::request(self, XRVdiscardbatch); },
         doc("discard()",
             "Remove this batch request and all its data, its solution included, from\n"
             "  the batch queue.",
             "None", "None", "batch.discard()",
             "Later queries for the request fail with XRV.ERROR_DATA_NOT_AVAILABLE.")
             );
  method(cls, "update", [](nb::handle self) { bt::request(self, XRVupdatebatch); },
         doc("update()",
             "Refresh the attributes of this Batch object from the batch queue.  Until\n"
             "  then, attribute reads give the values of the last refresh.",
             "None", "None", "batch.update()\n  print(batch.BatchStatus)")
             );
  // The library's buffer is copied into a Python string and freed before the decoding result is
  // checked, so invalid UTF-8 raises without leaking it.
  method(cls, "getJSONSolution", [](nb::handle self) { return bt::json_solution(self); },
         doc("getJSONSolution()", "Retrieve the solution of a completed batch request as a JSON string.", "None",
             "The JSON solution string.", "print(batch.getJSONSolution())",
             "The solution reports the variables and constraints that carry a tag\n"
             "  (VTag, CTag, QCTag).")
             );
  method(cls, "writeJSONSolution", &bt::write_json_solution, na("filename"),
         doc("writeJSONSolution(filename)",
             "Write the solution of a completed batch request into a JSON file.",
             "filename (string): Name of the file to write.", "None",
             "batch.writeJSONSolution('solution.json')")
             );
  // Equality without a hash: batches are unhashable.
  cls.attr("__hash__") = nb::none();
  // bt::equals tests its operand against this entry, so it must be set before batches are
  // compared.
  state().Batch = cls;
  bind("Batch", cls);
}

}  // namespace tvx
