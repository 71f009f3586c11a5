// Files and texts about a model's solution and solve data: the JSON
// solution, solution (.sol) and start (.mst) files, basis files (.bas),
// attribute files (.attr) and the IIS as an LP file (.ilp).
//
// Writers record their error on the model and return its status; readers
// take the file's text as it is read (text_input.h) and check the whole of
// it before they change anything, so a file with an error leaves the model
// as it was.  What a reader keeps follows the values the file sets: a
// later line for the same value replaces it, and a file holds at most
// value_line_limit lines of values.
#pragma once
#include "files/file_io.h"
#include "files/text_input.h"
#include "store/model_store.h"

#include <string>

namespace xrv {

// The JSON solution text (docs/files.md has the schema).
int json_solution_text(XRVmodel *model, std::string &out);

int write_solution_file(XRVmodel *model, FileWriter &w);   // .sol
int write_start_file(XRVmodel *model, FileWriter &w);      // .mst
int write_basis_file(XRVmodel *model, FileWriter &w);      // .bas
int write_attr_file(XRVmodel *model, FileWriter &w);       // .attr
int write_iis_file(XRVmodel *model, FileWriter &w);        // .ilp

int read_start_file(XRVmodel *model, TextInput &in, const char *filename);  // .mst, .sol
int read_basis_file(XRVmodel *model, TextInput &in, const char *filename);  // .bas
int read_attr_file(XRVmodel *model, TextInput &in, const char *filename);   // .attr

// Names of the elements as the text files write them: the element's name,
// or "C<j>" / "R<i>" / "QC<k>" for an element without one.
std::string var_file_name(const ModelStore &s, int j);
std::string constr_file_name(const ModelStore &s, int i);

}  // namespace xrv
