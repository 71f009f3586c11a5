"""Travelling salesman with lazy subtour constraints.

A tour through random cities in the plane: one binary variable per pair of
cities (the edge is used or not), two edges at every city.  The
constraints that forbid subtours are too many to write down, so the
callback adds the one a new solution violates, each time the solver finds a
solution with a subtour (lazy constraints).

Run: python examples/tsp_lazy.py [number of cities] [seed]
"""
import itertools
import math
import random
import sys

from tavrixpy import Model, XRV, quicksum, tuplelist


def subtours(edges, n):
    """The cycles of the graph whose edges are `edges`, as lists of cities."""
    neighbours = {i: [] for i in range(n)}
    for i, j in edges:
        neighbours[i].append(j)
        neighbours[j].append(i)
    unvisited, cycles = set(range(n)), []
    while unvisited:
        start = unvisited.pop()
        cycle, stack = [start], [start]
        while stack:
            for k in neighbours[stack.pop()]:
                if k in unvisited:
                    unvisited.remove(k)
                    cycle.append(k)
                    stack.append(k)
        cycles.append(cycle)
    return cycles


def solve(points):
    n = len(points)
    dist = {(i, j): math.dist(points[i], points[j]) for i, j in itertools.combinations(range(n), 2)}

    m = Model("tsp")
    m.Params.OutputFlag = 0
    m.Params.LazyConstraints = 1
    x = m.addVars(dist.keys(), obj=dist, vtype=XRV.BINARY, name="x")
    for i in range(n):
        m.addConstr(x.sum(i, "*") + x.sum("*", i) == 2, name=f"degree[{i}]")
    lazy_added = []

    def eliminate_subtours(model, where):
        if where != XRV.Callback.MIPSOL:
            return
        values = model.cbGetSolution(x)
        used = tuplelist(e for e, v in values.items() if v > 0.5)
        for cycle in subtours(used, n):
            if len(cycle) < n:
                # At most |S| - 1 edges inside any proper subset S of the cities.
                inside = [e for e in itertools.combinations(sorted(cycle), 2)]
                model.cbLazy(quicksum(x[e] for e in inside) <= len(cycle) - 1)
                lazy_added.append(len(cycle))

    m.optimize(eliminate_subtours)
    used = [e for e in dist if x[e].X > 0.5]
    return m, used, lazy_added


def tour_order(edges, n):
    nxt = {i: [] for i in range(n)}
    for i, j in edges:
        nxt[i].append(j)
        nxt[j].append(i)
    order, prev = [0], None
    while len(order) < n:
        cur = order[-1]
        step = nxt[cur][0] if nxt[cur][0] != prev else nxt[cur][1]
        prev = cur
        order.append(step)
    return order


if __name__ == "__main__":
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 12
    rng = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 1)
    points = [(rng.uniform(0, 100), rng.uniform(0, 100)) for _ in range(n)]
    m, used, lazy = solve(points)
    print(f"{n} cities: tour length {m.ObjVal:.3f} (status {m.Status}), "
          f"{len(lazy)} subtour constraints added")
    print("tour:", " -> ".join(map(str, tour_order(used, n) + [0])))
