// tavrix-batch-worker: the batch worker program.  All its work is done by
// the solver library (solverlib/src/batch/worker.cpp), so that it solves
// with exactly the engines and settings of an interactive solve.
extern "C" int xrv_batch_worker_main(int argc, char **argv);

int main(int argc, char **argv) { return xrv_batch_worker_main(argc, argv); }
