"""highspy set up as the library sets up HiGHS, for the benchmarks that put
the two side by side: the options the library gives the engine with its
default parameters, and one timed run."""
import os
import time


def library_options(**changes):
    """The engine options the library sets with its default parameters
    (threads: the CPUs the process may use), with `changes` over them."""
    import highspy
    inf = highspy.kHighsInf
    options = {"output_flag": True, "log_to_console": False, "infinite_bound": inf, "infinite_cost": inf,
               "threads": len(os.sched_getaffinity(0)), "primal_feasibility_tolerance": 1e-6,
               "dual_feasibility_tolerance": 1e-7, "mip_feasibility_tolerance": 1e-6, "mip_rel_gap": 1e-4,
               "mip_abs_gap": 1e-10, "mip_heuristic_effort": 0.05, "random_seed": 0}
    options.update(changes)
    return options


def set_options(h, options):
    for k, v in options.items():
        h.setOptionValue(k, v)


def timed_run(h):
    """Runs h, the model already passed; the call's time and its answer."""
    t0 = time.perf_counter()
    h.run()
    call = time.perf_counter() - t0
    info = h.getInfo()
    return {"call_s": call, "status": h.modelStatusToString(h.getModelStatus()),
            "objval": info.objective_function_value, "bound": info.mip_dual_bound, "nodes": info.mip_node_count,
            "iters": info.simplex_iteration_count}


def call_ratios(results, models):
    """tavrixpy's call_s over highspy's, per model both sides measured."""
    out = []
    for model in models:
        peer = results.get(f"{model} highspy", {}).get("call_s")
        mine = results.get(f"{model} tavrixpy", {}).get("call_s")
        if isinstance(peer, float) and isinstance(mine, float):
            out.append((f"{model} tavrixpy / highspy (call)", mine / peer))
    return out
