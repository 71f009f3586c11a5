"""Facility location: which warehouses to open, and how to serve each store.

Five candidate warehouses with fixed opening costs and capacities, eight
stores with demands, and a transport cost per unit from each warehouse to
each store.  Minimise opening plus transport cost.
"""
from tavrixpy import Model, XRV, quicksum

warehouses = ["Aachen", "Bremen", "Dresden", "Erfurt", "Kiel"]
fixed = {"Aachen": 480, "Bremen": 520, "Dresden": 400, "Erfurt": 350, "Kiel": 450}
capacity = {"Aachen": 90, "Bremen": 110, "Dresden": 70, "Erfurt": 60, "Kiel": 80}
stores = ["s1", "s2", "s3", "s4", "s5", "s6", "s7", "s8"]
demand = {"s1": 20, "s2": 35, "s3": 15, "s4": 30, "s5": 25, "s6": 18, "s7": 22, "s8": 27}
cost = {
    (w, s): ((7 * i + 3 * j) % 9 + 2) for i, w in enumerate(warehouses) for j, s in enumerate(stores)
}

m = Model("facility")
m.setParam("OutputFlag", 0)
open_ = m.addVars(warehouses, vtype=XRV.BINARY, obj=fixed, name="open")
ship = m.addVars(warehouses, stores, obj=cost, name="ship")

for s in stores:
    m.addConstr(quicksum(ship[w, s] for w in warehouses) == demand[s], name=f"demand[{s}]")
for w in warehouses:
    m.addConstr(quicksum(ship[w, s] for s in stores) <= capacity[w] * open_[w], name=f"cap[{w}]")

m.optimize()

if m.Status == XRV.OPTIMAL:
    print(f"Optimal cost: {m.ObjVal:g}")
    for w in warehouses:
        if open_[w].X > 0.5:
            served = {s: ship[w, s].X for s in stores if ship[w, s].X > 1e-6}
            print(f"  open {w:8s} serves " + ", ".join(f"{s}:{q:g}" for s, q in served.items()))
else:
    print("No optimal solution; status", m.Status)
